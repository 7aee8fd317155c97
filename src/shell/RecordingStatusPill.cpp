/*
 * Shows the recorder's state as a small card. The constructor builds the widgets once and connects
 * them to the view model: its state signal drives render, its elapsed and size signals drive
 * renderFigures. After that just the dot is rebuilt, through replaceDot, when its look changes. A
 * click on the stop button asks the recorder to stop; the card itself changes when the recorder
 * reports its new state. The recorder is held by reference, so it has to outlive the card.
 */
#include "shell/RecordingStatusPill.h"

#include "model/Formatting.h"
#include "shell/ProminentButton.h"
#include "shell/ShellTexts.h"
#include "ui/FocusRing.h"
#include "ui/Fonts.h"
#include "ui/Icons.h"
#include "ui/PulsingDot.h"
#include "ui/Reveal.h"
#include "ui/Theme.h"
#include "ui/ToneLabel.h"
#include "workflow/Detach.h"
#include "workflow/RecorderViewModel.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace bastovin::shell {

namespace {

using Kind = RecorderState::Kind;

constexpr int kDotBox = 22; // the pulsing dot's halo, so the text does not move with the dot

// The green dot of a recorder with nothing to stop.
class IdleDot : public QWidget {
public:
    explicit IdleDot(QWidget* parent)
        : QWidget(parent)
    {
        // The dot is centred in a slot of kDotBox, so 8 in 22 leaves 7 pixels on each side.
        setFixedSize(8, 8);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ui::theme::withOpacity(ui::theme::green(palette()), 0.85));
        painter.drawEllipse(QRectF(rect()));
    }
};

// A small red button with the stop symbol in white: the prominent look of a tinted button.
class StopButton : public QAbstractButton {
public:
    explicit StopButton(QWidget* parent)
        : QAbstractButton(parent)
        , ring_(new ui::focus::RingTracker(this))
    {
        // With this attribute Qt repaints the button when the pointer enters or leaves it.
        setAttribute(Qt::WA_Hover);
        // Tab reaches the button, but a click does not take the focus away from where it was.
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::ArrowCursor);
        setFixedSize(30, 22);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor fill = prominentFace(ui::theme::red(palette()), *this);
        // Half a pixel off each edge turns 30 by 22 into 29 by 21, which keeps the antialiased
        // outline inside the widget.
        const QRectF face = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(face, 6, 6);
        const qreal side = 10;
        ui::icons::paint(painter, ui::Icon::stopFill,
            QRectF(face.center() - QPointF(side / 2, side / 2), QSizeF(side, side)), Qt::white);
        if (ring_->shown())
            ui::focus::paintRing(painter, face, 6, palette());
    }

private:
    ui::focus::RingTracker* ring_;
};

} // namespace

RecordingStatusPill::RecordingStatusPill(RecorderViewModel& recorder, QWidget* parent)
    : ui::CardFrame(12, parent)
    , recorder_(recorder)
{
    setObjectName(QStringLiteral("statusPill"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 9, 12, 9);
    row->setSpacing(10);

    dotSlot_ = new QWidget(this);
    dotSlot_->setFixedSize(kDotBox, kDotBox);
    dotLayout_ = new QHBoxLayout(dotSlot_);
    dotLayout_->setContentsMargins(0, 0, 0, 0);
    row->addWidget(dotSlot_, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("pill.status"));
    status_->setFont(ui::fonts::weighted(ui::fonts::subheadline(), QFont::DemiBold));
    figures_ = new ui::ToneLabel(QString(), ui::Tone::secondary, ui::fonts::caption(), this);
    figures_->setObjectName(QStringLiteral("pill.figures"));
    texts->addWidget(status_);
    texts->addWidget(figures_);
    row->addLayout(texts, 1);

    stop_ = new StopButton(this);
    stop_->setObjectName(QStringLiteral("pill.stop"));
    stop_->setToolTip(texts::stopRecording);
    stop_->setAccessibleName(texts::stopRecording);
    row->addWidget(stop_, 0, Qt::AlignVCenter);
    connect(stop_, &QAbstractButton::clicked, this, [this] { detach(recorder_.stop()); });

    connect(&recorder_, &RecorderViewModel::stateChanged, this, &RecordingStatusPill::render);
    connect(&recorder_, &RecorderViewModel::elapsedChanged, this, &RecordingStatusPill::renderFigures);
    connect(&recorder_, &RecorderViewModel::fileSizeChanged, this, &RecordingStatusPill::renderFigures);
    // render replaces the dot just when the look changes, and dotLook_ starts as idle. Without
    // this first dot an idle recorder would leave dot_ null.
    replaceDot(new IdleDot(dotSlot_));
    render(recorder_.state());
}

void RecordingStatusPill::render(RecorderState state)
{
    status_->setText(state.statusText());
    const DotLook look = state.is(Kind::recording) ? DotLook::recording
        : state.is(Kind::paused)                   ? DotLook::paused
                                                   : DotLook::idle;
    // A state change that keeps the look keeps the dot too, so a running pulse is not interrupted.
    if (look != dotLook_) {
        dotLook_ = look;
        // A new dot, so a recording that starts (or resumes) starts its pulse afresh.
        if (look == DotLook::idle)
            replaceDot(new IdleDot(dotSlot_));
        else
            replaceDot(new ui::PulsingDot(look == DotLook::paused ? ui::Tone::orange : ui::Tone::red, 9,
                look == DotLook::recording, dotSlot_));
    }
    const bool active = state.isRunning();
    // The figures are written before they are revealed, so they do not come up with the text of an
    // earlier recording.
    renderFigures();
    ui::reveal::setShown(figures_, active);
    stop_->setVisible(active);
}

void RecordingStatusPill::renderFigures()
{
    // Outside a recording the last text stays in the label, which render hides.
    if (!recorder_.state().isRunning())
        return;
    figures_->setText(formatDuration(recorder_.elapsed()) + QString::fromUtf16(summarySeparator)
        + formatByteCount(recorder_.fileSize()));
}

void RecordingStatusPill::replaceDot(QWidget* dot)
{
    // Deleting the widget also takes it out of the layout. The new dot already has dotSlot_ as its
    // parent, which owns it from here on.
    if (dot_)
        delete dot_;
    dot_ = dot;
    dot_->setObjectName(QStringLiteral("pill.dot"));
    dotLayout_->addWidget(dot_, 0, Qt::AlignCenter);
}

} // namespace bastovin::shell
