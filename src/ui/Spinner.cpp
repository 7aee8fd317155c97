/*
 * Drives and paints the spinners. One clock object holds the widgets that want to turn and
 * repaints them from a single timer, while the phase they draw is worked out from elapsed time, so
 * all spinners agree on it. A Spinner joins the clock when shown and leaves when hidden. Widgets
 * that paint their own spinner do the same through SpinnerTicks, which watches their show and hide
 * events, and through refresh(), which must be called after any other change in what they show.
 */
#include "ui/Spinner.h"

#include "ui/KitAccessibility.h"
#include "ui/Motion.h"
#include "ui/Theme.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QtMath>

namespace bastovin::ui {

namespace {

constexpr int spokes = 12;
constexpr int turnMilliseconds = 1000;

// Ticks only while some widget shows a spinner.
class SpinnerClock : public QObject {
public:
    static SpinnerClock& shared()
    {
        // Allocated once and never deleted, so no timer is destroyed while the program's statics
        // are being torn down.
        static auto* clock = new SpinnerClock;
        return *clock;
    }

    void attach(QWidget* widget)
    {
        // Attaching twice keeps one entry, so a widget may attach on every refresh.
        for (const auto& known : std::as_const(widgets_))
            if (known == widget)
                return;
        widgets_.append(widget);
        if (!timer_.isActive() && motion::enabled())
            timer_.start();
    }

    void detach(QWidget* widget)
    {
        // Entries whose widget has been destroyed go out here too, so they cannot keep the timer
        // running.
        widgets_.removeIf([widget](const QPointer<QWidget>& known) { return !known || known == widget; });
        if (widgets_.isEmpty())
            timer_.stop();
    }

    int phase() const
    {
        if (!motion::enabled())
            return 0;
        // Twelve steps a turn: 250 ms gives 250 * 12 / 1000 = 3, and 1000 ms gives 12 % 12 = 0
        // again.
        return int((elapsed_.elapsed() * spokes / turnMilliseconds) % spokes);
    }

private:
    SpinnerClock()
    {
        elapsed_.start();
        // Integer division gives 83 ms. The rounding does not add up over time, because the phase
        // comes from the elapsed time and not from counted ticks.
        timer_.setInterval(turnMilliseconds / spokes);
        connect(&timer_, &QTimer::timeout, this, [this] {
            // A destroyed widget leaves a null QPointer behind; it has to go before the loop below
            // dereferences the entries.
            widgets_.removeIf([](const QPointer<QWidget>& known) { return !known; });
            if (widgets_.isEmpty() || !motion::enabled()) {
                timer_.stop();
                return;
            }
            for (const auto& widget : std::as_const(widgets_))
                widget->update();
        });
    }

    QList<QPointer<QWidget>> widgets_;
    QTimer timer_;
    QElapsedTimer elapsed_;
};

} // namespace

Spinner::Spinner(int diameter, QWidget* parent)
    : QWidget(parent)
    , diameter_(diameter)
{
    accessibility::install();
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize Spinner::sizeHint() const
{
    return { diameter_, diameter_ };
}

void Spinner::paint(QPainter& painter, const QRectF& rect, const QColor& colour, int phase)
{
    const qreal side = std::min(rect.width(), rect.height());
    if (side <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(rect.center());
    const qreal outer = side / 2;
    const qreal inner = outer * 0.48;
    const qreal width = std::max(1.2, side * 0.085);
    for (int i = 0; i < spokes; ++i) {
        // The brightest spoke leads; the ones behind it fade.
        const int behind = (phase - i + spokes) % spokes;
        QColor spoke = colour;
        // Opacity falls in a straight line from full at the leading spoke to a quarter at the
        // last. With phase 3, spoke 3 is 0 behind, and spoke 4 is (3 - 4 + 12) % 12 = 11 behind: 1
        // - 0.75 * 11 / 11 = 0.25.
        spoke.setAlphaF(float(colour.alphaF() * (1.0 - 0.75 * behind / (spokes - 1))));
        painter.setPen(QPen(spoke, width, Qt::SolidLine, Qt::RoundCap));
        // The quarter turn taken off puts spoke 0 at the top; y grows downwards, so rising indexes
        // run clockwise.
        const qreal angle = 2 * M_PI * i / spokes - M_PI / 2;
        const QPointF direction(std::cos(angle), std::sin(angle));
        // Round caps add half the pen width at each end, so the line is shortened by that much to
        // stay between inner and outer.
        painter.drawLine(direction * (inner + width / 2), direction * (outer - width / 2));
    }
    painter.restore();
}

int Spinner::currentPhase()
{
    return SpinnerClock::shared().phase();
}

void Spinner::attach(QWidget* widget)
{
    SpinnerClock::shared().attach(widget);
}

void Spinner::detach(QWidget* widget)
{
    SpinnerClock::shared().detach(widget);
}

void Spinner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF square(
        QPointF(rect().center()) - QPointF(diameter_ / 2.0, diameter_ / 2.0) + QPointF(0.5, 0.5),
        QSizeF(diameter_, diameter_));
    paint(painter, square, theme::withOpacity(theme::primary(palette()), 0.8), currentPhase());
}

void Spinner::showEvent(QShowEvent* event)
{
    attach(this);
    QWidget::showEvent(event);
}

void Spinner::hideEvent(QHideEvent* event)
{
    detach(this);
    QWidget::hideEvent(event);
}

SpinnerTicks::SpinnerTicks(QWidget* widget, std::function<bool()> showsSpinner)
    : QObject(widget)
    , widget_(widget)
    , showsSpinner_(std::move(showsSpinner))
{
    widget->installEventFilter(this);
}

void SpinnerTicks::refresh()
{
    // When the program shows or hides the widget, isVisible() has changed before the event
    // arrives, so the filter can call this straight away.
    if (widget_->isVisible() && showsSpinner_())
        Spinner::attach(widget_);
    else
        Spinner::detach(widget_);
}

bool SpinnerTicks::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == widget_ && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        refresh();
    return QObject::eventFilter(watched, event);
}

} // namespace bastovin::ui
