/*
 * Lets the user set a crop on a picture of the window, by hand or by preset, and hands the result
 * to the crop memory. The overlay holds the box; a preset sets two end boxes and runs a value from
 * 0 to 1, and each step writes the blend of the two into the overlay. A press on the overlay ends
 * that motion, so the two never move the box at once. The first show starts a snapshot in the
 * background, which replaces the initial picture if it succeeds.
 */
#include "setup/CropEditorSheet.h"

#include "model/CropMemory.h"
#include "model/SettingsKeys.h"
#include "model/SettingsStore.h"
#include "setup/CropBoxOverlay.h"
#include "setup/CropCanvas.h"
#include "setup/CropGeometry.h"
#include "setup/CropLog.h"
#include "setup/CropTexts.h"
#include "ui/AnimatedValue.h"
#include "ui/Fonts.h"
#include "ui/SmallButton.h"
#include "ui/Theme.h"
#include "ui/ToneLabel.h"
#include "workflow/WindowSource.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <optional>
#include <qcoro/qcorotask.h>

namespace bastovin::setup {

namespace {

constexpr int sheetWidth = 800;
constexpr int sheetHeight = 640;
constexpr int padding = 22;
constexpr int spacing = 16;
constexpr int canvasMinimumHeight = 340;

// The thin upright rule between the aspect buttons and the other presets.
class Divider : public QWidget {
public:
    explicit Divider(QWidget* parent = nullptr)
        : QWidget(parent)
    {
        setFixedSize(1, 18);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), ui::theme::withOpacity(ui::theme::primary(palette()), 0.15));
    }
};

// A button of the preset row. Return stays with "Apply Crop" even after a preset was clicked.
ui::SmallButton* presetButton(const QString& text)
{
    auto* button = new ui::SmallButton(text);
    button->setAutoDefault(false);
    return button;
}

// Blends position and size separately: x from 0 to 0.4 at t 0.5 gives 0.2. Nothing clamps t, so a
// value above 1 goes past `b`.
RectD between(const RectD& a, const RectD& b, qreal t)
{
    return { a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.w + (b.w - a.w) * t, a.h + (b.h - a.h) * t };
}

// The window's picture, or nothing when there is none to take (a failure is not the user's
// concern: the first picture stays).
QCoro::Task<std::optional<QImage>> snapshotPicture(std::shared_ptr<IWindowSource> windows, CaptureWindow window)
{
    // The parameters are taken by value, so the coroutine holds its own window and a share of the
    // window source while it is suspended. Catching here turns a failure into an empty result, and
    // the caller needs no error path of its own.
    try {
        const CaptureService::Screenshot shot = co_await windows->snapshot(window);
        co_return std::optional<QImage>(shot.image);
    } catch (const std::exception& error) {
        qCInfo(lcCrop) << "no snapshot of window" << window.id << "for the crop editor:" << error.what();
    }
    co_return std::nullopt;
}

} // namespace

CropEditorSheet::CropEditorSheet(
    CaptureWindow window, const QImage& initialImage, CropEditorServices services, QWidget* parent)
    : QDialog(parent)
    , window_(std::move(window))
    , services_(std::move(services))
    , canvas_(new CropCanvas)
    , motion_(new ui::AnimatedValue(ui::motion::bouncy, 1.0, this))
{
    setObjectName(QStringLiteral("cropEditor"));
    setWindowTitle(croptexts::cropArea);
    setWindowModality(Qt::WindowModal);
    setFixedSize(sheetWidth, sheetHeight);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(spacing);
    layout->addWidget(buildHeader());
    canvas_->setMinimumHeight(canvasMinimumHeight);
    canvas_->setWindowSize(QSizeF(window_.frame.width(), window_.frame.height()));
    canvas_->setPicture(initialImage);
    layout->addWidget(canvas_, 1);
    layout->addWidget(buildPresetRow());
    layout->addWidget(buildFooter());

    overlay()->setFullWindowButton(croptexts::applyCrop);
    // Without a crop memory the editor starts from the full window.
    const RectD inForce = services_.crops ? services_.crops->currentCrop(window_.frame.height()) : RectD::unit();
    overlay()->setCrop(inForce);
    // Read back from the overlay, so both ends match the box it really holds before any motion has
    // run.
    from_ = to_ = overlay()->crop();

    // Without this, the next step of a running motion would overwrite the box the user has just
    // begun to drag.
    connect(overlay(), &CropBoxOverlay::editingStarted, this, &CropEditorSheet::stopAnimation);
    connect(motion_, &ui::AnimatedValue::valueChanged, this,
        [this](qreal t) { overlay()->setCrop(between(from_, to_, t)); });
}

CropEditorSheet* CropEditorSheet::present(
    const CaptureWindow& window, const QImage& initialImage, CropEditorServices services, QWidget* parent)
{
    auto* sheet = new CropEditorSheet(window, initialImage, std::move(services), parent);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once while the dialog stays up. The returned pointer is good only until
    // the sheet closes and deletes itself, so a caller that keeps it longer needs a QPointer.
    sheet->open();
    return sheet;
}

QWidget* CropEditorSheet::buildHeader()
{
    auto* header = new QWidget;
    auto* column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* title = new QLabel(croptexts::cropArea);
    title->setFont(ui::fonts::title2());
    column->addWidget(title);
    column->addWidget(new ui::ToneLabel(croptexts::editorSubtitle, ui::Tone::secondary, ui::fonts::body()));
    return header;
}

QWidget* CropEditorSheet::buildPresetRow()
{
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    line->addWidget(new ui::ToneLabel(croptexts::aspect, ui::Tone::secondary, ui::fonts::subheadline()));
    for (const AspectPreset& preset : cropbox::aspectPresets()) {
        auto* button = presetButton(preset.label);
        const double ratio = preset.ratio;
        connect(button, &QPushButton::clicked, this, [this, ratio] { chooseAspect(ratio); });
        line->addWidget(button);
    }
    line->addWidget(new Divider);
    auto* below = presetButton(croptexts::belowToolbar);
    connect(below, &QPushButton::clicked, this, &CropEditorSheet::chooseBelowToolbar);
    line->addWidget(below);
    auto* full = presetButton(croptexts::fullWindow);
    connect(full, &QPushButton::clicked, this, &CropEditorSheet::chooseFullWindow);
    line->addWidget(full);
    line->addStretch(1);
    return row;
}

QWidget* CropEditorSheet::buildFooter()
{
    auto* footer = new QWidget;
    auto* line = new QHBoxLayout(footer);
    line->setContentsMargins(0, 0, 0, 0);
    auto* cancel = new QPushButton(croptexts::cancel);
    // Push buttons in a dialog are auto-default: with the focus on it, this one would take Return
    // away from the apply button.
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    line->addWidget(cancel);
    line->addStretch(1);
    applyButton_ = new QPushButton(croptexts::applyCrop);
    applyButton_->setDefault(true);
    connect(applyButton_, &QPushButton::clicked, this, &CropEditorSheet::apply);
    line->addWidget(applyButton_);
    return footer;
}

RectD CropEditorSheet::crop() const
{
    // A preset still on its way counts as arrived.
    return motion_->isRunning() ? to_ : overlay()->crop();
}

CropBoxOverlay* CropEditorSheet::overlay() const
{
    return canvas_->overlay();
}

void CropEditorSheet::chooseAspect(double ratio)
{
    // "Free" carries ratio 0 and ends here, leaving the box and any running motion as they are.
    // The negated test also turns away NaN.
    if (!(ratio > 0))
        return;
    // crop() gives the target of a running motion, so a second preset clicked quickly is centred
    // on where the box was heading, not on where it happens to be.
    animateTo(cropbox::aspectRect(crop(), ratio, canvas_->windowSize()));
}

void CropEditorSheet::chooseBelowToolbar()
{
    // With 80 points and a window 800 high the box starts at 0.1 and is 0.9 tall. Without settings
    // the cut is 0, which gives the full window.
    const double points = services_.settings ? services_.settings->doubleValue(keys::cropTopPoints) : 0;
    animateTo(cropbox::belowToolbarRect(points, window_.frame.height()));
}

void CropEditorSheet::chooseFullWindow()
{
    animateTo(RectD::unit());
}

void CropEditorSheet::apply()
{
    // Must be read before the motion is stopped. Stopping makes the halfway box the target: on the
    // way from a top of 0 to 0.1, a read after it could store 0.05 instead of 0.1.
    const RectD chosen = crop();
    stopAnimation();
    if (services_.crops)
        services_.crops->saveCustomCrop(chosen);
    accept();
}

void CropEditorSheet::animateTo(const RectD& target)
{
    // Starting from the box as it stands lets a new preset take over in mid-motion without a jump.
    // Both ends are set before the value returns to 0, so a step at 0 puts the box where it
    // already is.
    from_ = overlay()->crop();
    to_ = target;
    motion_->jumpTo(0);
    motion_->animateTo(1);
}

void CropEditorSheet::stopAnimation()
{
    if (!motion_->isRunning())
        return;
    // The box stays where the motion has brought it.
    from_ = to_ = overlay()->crop();
    // Both ends are equal by now, so a step at 1 leaves the box in place instead of throwing it to
    // the old target.
    motion_->jumpTo(1);
}

void CropEditorSheet::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A dialog can be shown more than once; the flag keeps it to one snapshot request per sheet.
    if (!snapshotAsked_) {
        snapshotAsked_ = true;
        takeSnapshot();
    }
}

void CropEditorSheet::takeSnapshot()
{
    if (!services_.windows)
        return;
    // The snapshot may finish after the sheet has closed and been deleted. With `this` as the
    // context, the callback is then dropped.
    QCoro::connect(snapshotPicture(services_.windows, window_), this, [this](std::optional<QImage> picture) {
        // Handing over a null picture would bring back the spinner in place of the initial image.
        if (picture && !picture->isNull())
            canvas_->setPicture(*picture);
    });
}

} // namespace bastovin::setup
