/*
 * Builds its widgets once, then lets refresh() set them from the recorder, its window catalogue
 * and the stored settings. Most signals go through a zero-length timer, so a burst ends in one
 * refresh, while a state change refreshes at once. Each refresh sets the header first, then either
 * the placeholder or the chosen window's preview and source row. The buttons only move the
 * catalogue to another step and leave the redraw to its signals.
 */
#include "setup/PreviewCard.h"

#include "engine/RecordingGeometry.h"
#include "model/BackgroundImageStore.h"
#include "model/ChromeBundleIDs.h"
#include "model/SettingsStore.h"
#include "setup/ElidedLabel.h"
#include "setup/LivePreviewView.h"
#include "setup/OutputLine.h"
#include "setup/RecordStepTexts.h"
#include "ui/AppIconCache.h"
#include "ui/CardFrame.h"
#include "ui/Fonts.h"
#include "ui/PulsingDot.h"
#include "ui/SmallButton.h"
#include "ui/Spinner.h"
#include "ui/SymbolView.h"
#include "ui/Theme.h"
#include "ui/ToneLabel.h"
#include "workflow/RecorderViewModel.h"
#include "workflow/RecorderWindows.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace bastovin::setup {

namespace {

using Kind = RecorderState::Kind;

// A rounded backing painted behind its children: black at 0.14 behind the preview, the quiet
// fill behind the placeholder.
class Backing : public QWidget {
public:
    Backing(bool black, qreal radius, QWidget* parent)
        : QWidget(parent)
        , black_(black)
        , radius_(radius)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(black_ ? QColor::fromRgbF(0, 0, 0, 0.14f)
                          : ui::theme::quaternaryFill(palette()));
        p.drawRoundedRect(QRectF(rect()), radius_, radius_);
    }

private:
    bool black_;
    qreal radius_;
};

} // namespace

PreviewCard::PreviewCard(RecordStepServices services, QWidget* parent)
    : QWidget(parent)
    , services_(std::move(services))
{
    // Both are used later without a check, so the caller must supply them and keep them alive
    // longer than the card. backgroundImages may be null and is tested before use.
    Q_ASSERT(services_.recorder && services_.settings);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 20, 20, 20);
    auto* card = new ui::CardFrame(16, this);
    outer->addWidget(card);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(14);

    // Header.
    auto* header = new QHBoxLayout;
    title_ = new ui::ToneLabel(QString(), ui::Tone::primary, ui::fonts::title2(), card);
    header->addWidget(title_);
    header->addStretch(1);
    recBox_ = new QWidget(card);
    auto* recRow = new QHBoxLayout(recBox_);
    recRow->setContentsMargins(0, 0, 0, 0);
    recRow->setSpacing(6 - 6); // the dot's widget keeps room for its halo
    recLabel_ = new ui::ToneLabel(
        QString(), ui::Tone::red, ui::fonts::weighted(ui::fonts::caption(), QFont::ExtraBold), recBox_);
    recRow->addWidget(recLabel_);
    header->addWidget(recBox_);
    column->addLayout(header);

    // The chosen window: preview and source row.
    body_ = new QWidget(card);
    auto* bodyColumn = new QVBoxLayout(body_);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(14);
    auto* group = new Backing(true, 14, body_);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->setContentsMargins(10, 10, 10, 10);
    previews_ = new QStackedWidget(group);
    live_ = new LivePreviewView(previews_);
    styled_ = new StyledPreview(previews_);
    auto* loading = new QWidget(previews_);
    loading->setMinimumHeight(240);
    auto* loadingLayout = new QVBoxLayout(loading);
    loadingLayout->addWidget(new ui::Spinner(16, loading), 0, Qt::AlignCenter);
    // The order matters for the spinner page: it has no member of its own, and refresh() selects
    // it by its index, 2.
    previews_->addWidget(live_);
    previews_->addWidget(styled_);
    previews_->addWidget(loading);
    groupLayout->addWidget(previews_);
    bodyColumn->addWidget(group, 1);

    auto* source = new QHBoxLayout;
    source->setSpacing(8);
    icon_ = new QLabel(body_);
    icon_->setFixedSize(20, 20);
    source->addWidget(icon_);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    name_ = new ElidedLabel(ui::Tone::primary, ui::fonts::headline(), body_);
    output_ = new ElidedLabel(ui::Tone::secondary, ui::fonts::caption(), body_);
    names->addWidget(name_);
    names->addWidget(output_);
    source->addLayout(names, 1);
    changeWindow_ = new ui::SmallButton(recordtexts::changeWindow, body_);
    changeWindow_->setObjectName(QStringLiteral("record.changeWindow"));
    changeTab_ = new ui::SmallButton(recordtexts::changeTab, body_);
    changeTab_->setObjectName(QStringLiteral("record.changeTab"));
    source->addWidget(changeWindow_);
    source->addWidget(changeTab_);
    bodyColumn->addLayout(source);
    column->addWidget(body_, 1);

    // No chosen window.
    placeholder_ = new Backing(false, 12, card);
    placeholder_->setMinimumHeight(240);
    auto* empty = new QVBoxLayout(placeholder_);
    empty->setSpacing(10);
    empty->addStretch(1);
    empty->addWidget(new ui::SymbolView(ui::Icon::macwindow, 34, ui::Tone::secondary, placeholder_), 0, Qt::AlignHCenter);
    empty->addWidget(new ui::ToneLabel(recordtexts::noWindowSelected, ui::Tone::secondary, ui::fonts::body(), placeholder_),
        0, Qt::AlignHCenter);
    chooseWindow_ = new ui::SmallButton(recordtexts::chooseAWindow, placeholder_);
    chooseWindow_->setObjectName(QStringLiteral("record.chooseWindow"));
    empty->addWidget(chooseWindow_, 0, Qt::AlignHCenter);
    empty->addStretch(1);
    column->addWidget(placeholder_);
    column->addStretch(0);

    RecorderViewModel* recorder = services_.recorder;
    // The handlers capture the recorder itself, while the card as context object ends the
    // connections when it is destroyed.
    connect(changeWindow_, &QPushButton::clicked, this, [recorder] { recorder->catalogue().setStep(RecorderStep::window); });
    connect(chooseWindow_, &QPushButton::clicked, this, [recorder] { recorder->catalogue().setStep(RecorderStep::window); });
    connect(changeTab_, &QPushButton::clicked, this, [recorder] { recorder->catalogue().setStep(RecorderStep::tab); });

    // With an interval of 0 the timer fires once control is back in the event loop. Starting it
    // again while it is pending only restarts it, so ten changes in one go still lead to a single
    // refresh().
    coalesce_.setSingleShot(true);
    coalesce_.setInterval(0);
    connect(&coalesce_, &QTimer::timeout, this, &PreviewCard::refresh);
    // The signals in this list must share one member pointer type, or the list does not compile.
    for (auto signal : { &RecorderWindows::windowsChanged, &RecorderWindows::thumbnailsChanged,
             &RecorderWindows::selectedWindowIDChanged })
        connect(&recorder->catalogue(), signal, this, &PreviewCard::scheduleRefresh);
    connect(recorder, &RecorderViewModel::livePreviewChanged, this, &PreviewCard::scheduleRefresh);
    // Not put off like the others: the header and the buttons' enabled state follow the recorder
    // at once.
    connect(recorder, &RecorderViewModel::stateChanged, this, &PreviewCard::refresh);
    connect(&recorder->catalogue(), &RecorderWindows::thumbnailChanged, this, &PreviewCard::scheduleRefresh);
    // Slider drags write many times: one redraw for all that came in meanwhile.
    connect(services_.settings, &SettingsStore::anyChanged, this, &PreviewCard::scheduleRefresh);
    // Needed here because the constructor leaves the title empty and has not yet chosen between
    // body and placeholder.
    refresh();
}

void PreviewCard::scheduleRefresh()
{
    coalesce_.start();
}

void PreviewCard::refresh()
{
    // This call covers whatever a pending timer was going to redraw, so that second pass is
    // dropped.
    coalesce_.stop();
    const RecorderViewModel& recorder = *services_.recorder;
    const RecorderState state = recorder.state();
    const bool running = state.isRunning();
    const bool paused = state.is(Kind::paused);

    title_->setText(running ? recordtexts::recordingLive : recordtexts::readyToRecord);
    recBox_->setVisible(running);
    // Refreshes are frequent while live pictures arrive, so the dot is replaced only when there is
    // none or the paused state has flipped. Going from recording to paused swaps the red pulsing
    // dot for a still orange one, and later refreshes during the pause leave it alone.
    if (running) {
        // A dot starts pulsing only when it is shown animating: a new one for each change.
        if (!recDot_ || dotPaused_ != paused) {
            // Deleting a child widget also takes it out of the layout, and deleting null does
            // nothing on the first pass.
            delete recDot_;
            recDot_ = new ui::PulsingDot(paused ? ui::Tone::orange : ui::Tone::red, 9, !paused, recBox_);
            // Position 0 puts the dot before the label. The cast holds because the constructor
            // gave recBox_ a QHBoxLayout.
            static_cast<QHBoxLayout*>(recBox_->layout())->insertWidget(0, recDot_);
            dotPaused_ = paused;
        }
        recLabel_->setText(paused ? recordtexts::pausedBadge : recordtexts::recBadge);
        recLabel_->setTone(paused ? ui::Tone::orange : ui::Tone::red);
    } else {
        delete recDot_;
        // Must be cleared along with the delete: the next recording then makes a new dot, whatever
        // dotPaused_ still says, and nothing deletes the old one twice.
        recDot_ = nullptr;
        recLabel_->clear();
    }

    const std::optional<CaptureWindow> window = recorder.catalogue().selectedWindow();
    // Exactly one of body and placeholder is shown. Without a window the function ends below, so
    // the hidden body keeps its last picture and texts, and displayName() and outputText() still
    // return them.
    body_->setVisible(bool(window));
    placeholder_->setVisible(!window);
    if (!window)
        return;

    // Loaded anew each time, so the preview and the output forecast below use the same current
    // settings.
    const RecordingOptions options = RecordingOptions::load(*services_.settings);
    // An id without a thumbnail yields a null image, which leads to the spinner below.
    const QImage thumbnail = recorder.catalogue().thumbnails().value(window->id);
    // The order sets the priority. A recording that has no live picture yet still shows the styled
    // thumbnail, and a live picture left over after the recording is ignored because running is
    // then false.
    if (running && !recorder.livePreview().isNull()) {
        live_->setImage(recorder.livePreview());
        live_->setPaused(paused);
        previews_->setCurrentWidget(live_);
    } else if (!thumbnail.isNull()) {
        PreviewInputs inputs;
        inputs.thumbnail = thumbnail;
        inputs.window = { window->frame.w, window->frame.h };
        inputs.options = options;
        inputs.title = window->displayTitle();
        // The picture is looked up only when the style uses an image background; otherwise the
        // field keeps its default.
        if (services_.backgroundImages && options.style.background == BackgroundPreset::image)
            inputs.backgroundPicture = services_.backgroundImages->cachedImage(options.style.imageVersion);
        styled_->setInputs(inputs);
        previews_->setCurrentWidget(styled_);
    } else {
        previews_->setCurrentIndex(2);
    }

    icon_->setPixmap(ui::AppIconCache::shared().icon(*window).pixmap(20, 20));
    name_->setFullText(window->displayTitle());
    // The engine's own pixels per point for this window, whatever the screen's scale.
    output_->setFullText(outputLine(options, { window->frame.w, window->frame.h }, captureTarget(*window).scale));
    // The window and the tab can be changed only while the recorder is idle. The tab button is
    // also hidden unless the window belongs to Chrome.
    const bool idle = state.is(Kind::idle);
    changeWindow_->setEnabled(idle);
    changeTab_->setEnabled(idle);
    changeTab_->setVisible(isChromeBundleID(window->bundleID));
}

QString PreviewCard::headerTitle() const
{
    return title_->text();
}

bool PreviewCard::showsPlaceholder() const
{
    // isHidden() reports the widget's own setting, so the answer is right even before the card is
    // on screen; isVisible() would be false until every ancestor is shown.
    return !placeholder_->isHidden();
}

PreviewCard::PreviewMode PreviewCard::previewMode() const
{
    // Tells which page is selected, even while the body is hidden; ask showsPlaceholder() to learn
    // whether a window is chosen.
    if (previews_->currentWidget() == live_)
        return PreviewMode::live;
    if (previews_->currentWidget() == styled_)
        return PreviewMode::styled;
    return PreviewMode::loading;
}

QString PreviewCard::badgeText() const
{
    return live_->badgeText();
}

QString PreviewCard::recordingCaption() const
{
    return recBox_->isHidden() ? QString() : recLabel_->text();
}

QString PreviewCard::displayName() const
{
    return name_->fullText();
}

QString PreviewCard::outputText() const
{
    return output_->fullText();
}

} // namespace bastovin::setup
