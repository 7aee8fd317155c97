/*
 * Draws the countdown number in a round, click-through badge and animates each change. The overlay
 * owns the shared state and the badge: show() writes the number into the state, whose signal makes
 * an existing badge start its transition, and every animation step repaints it. A new badge reads
 * its number from the state as it is built, so the state has to be set first.
 */
#include "workflow/CountdownOverlay.h"

#include "workflow/ScreenPixels.h"

#include <QEasingCurve>
#include <QGuiApplication>
#include <QPainter>
#include <QRegion>
#include <QScreen>

namespace bastovin {

namespace {

constexpr int kPadding = 10;
constexpr int kDigitPixels = 120;
constexpr int kChangeMs = 350;

} // namespace

void CountdownState::setValue(int value)
{
    // Showing the same number again emits nothing, so the badge does not replay its transition.
    if (value == value_)
        return;
    value_ = value;
    emit valueChanged(value);
}

CountdownBadge::CountdownBadge(CountdownState& state)
    : QWidget(nullptr,
        Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus
            | Qt::WindowTransparentForInput | Qt::X11BypassWindowManagerHint)
    , state_(state)
    , previous_(state.value())
    , shown_(state.value())
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(side, side);
    // The mask is the same circle paintEvent fills, so digits sliding past its edge are cut off.
    setMask(QRegion(kPadding, kPadding, side - 2 * kPadding, side - 2 * kPadding, QRegion::Ellipse));

    // A settling change without overshoot, as a critically damped spring gives.
    change_.setDuration(kChangeMs);
    change_.setEasingCurve(QEasingCurve::OutCubic);
    change_.setStartValue(0.0);
    change_.setEndValue(1.0);
    connect(&change_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        progress_ = v.toReal();
        update();
    });
    connect(&state_, &CountdownState::valueChanged, this, &CountdownBadge::valueChanged);
}

void CountdownBadge::valueChanged(int value)
{
    // When a change comes in mid-transition, the number still rising becomes the outgoing one, and
    // the older one is dropped.
    previous_ = shown_;
    shown_ = value;
    // Starting a running animation does nothing, so it is stopped first to begin again from 0.
    change_.stop();
    progress_ = 0;
    change_.start();
    update();
}

QPoint CountdownBadge::topLeftFor(const std::optional<RectD>& over)
{
    QPoint centre;
    const QScreen* onScreen = nullptr;
    if (over && over->isFinite() && !over->isEmpty()) {
        centre = logicalPoint(QPointF(over->midX(), over->midY()));
        onScreen = QGuiApplication::screenAt(centre);
    }
    // Reached without a usable frame, and also when the frame's centre lies on no screen, as for a
    // window dragged mostly outside the desktop.
    if (!onScreen) {
        const QScreen* primary = QGuiApplication::primaryScreen();
        if (!primary)
            return { 0, 0 };
        centre = primary->availableGeometry().center();
    }
    return centre - QPoint(side / 2, side / 2);
}

void CountdownBadge::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF disc(kPadding, kPadding, side - 2 * kPadding, side - 2 * kPadding);

    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgbF(0, 0, 0, 0.55f));
    p.drawEllipse(disc);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.25f), 2));
    p.drawEllipse(disc.adjusted(1, 1, -1, -1)); // stroked inside the border

    QFont digits = font();
    digits.setPixelSize(kDigitPixels);
    digits.setWeight(QFont::Black);
    p.setFont(digits);
    // The old number slides up and fades while the new one rises into place.
    const qreal slide = kDigitPixels * 0.35;
    auto drawNumber = [&](int value, qreal opacity, qreal dy) {
        if (opacity <= 0)
            return;
        p.setOpacity(opacity);
        p.setPen(Qt::white);
        p.drawText(disc.translated(0, dy), Qt::AlignCenter, QString::number(value));
    };
    // With a slide of 42 pixels (120 * 0.35), at progress 0.25 the old number is 10.5 pixels up at
    // opacity 0.75 and the new one 31.5 pixels low at 0.25.
    if (progress_ < 1)
        drawNumber(previous_, 1 - progress_, -slide * progress_);
    drawNumber(shown_, progress_, slide * (1 - progress_));
}

CountdownOverlay::CountdownOverlay() = default;
CountdownOverlay::~CountdownOverlay() = default;

void CountdownOverlay::show(int value, const std::optional<RectD>& over)
{
    state_.setValue(value);
    // Placed only when made: later numbers keep the badge where it is, even if `over` has changed,
    // until hide() drops it.
    if (!panel_) {
        panel_ = std::make_unique<CountdownBadge>(state_);
        panel_->move(CountdownBadge::topLeftFor(over));
    }
    panel_->show();
    panel_->raise();
}

void CountdownOverlay::hide()
{
    if (!panel_)
        return;
    panel_->hide();
    panel_.reset();
}

} // namespace bastovin
