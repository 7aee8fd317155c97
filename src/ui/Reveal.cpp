/*
 * Animates a widget's maximum height and opacity together, from one progress value between 0 and
 * 1. The two public functions look for a helper object among the widget's direct children;
 * setShown() creates it on first use. The helper remembers the state asked for: follow() applies
 * each step of the progress, and finish() takes the height limit and effect away and sets the
 * final visibility.
 */
#include "ui/Reveal.h"

#include "ui/AnimatedValue.h"

#include <QGraphicsOpacityEffect>
#include <QWidget>

namespace bastovin::ui::reveal {

namespace {

// Rides on the widget as a child, so it ends with it.
class Revealer : public QObject {
public:
    // Starts from isHidden(), not isVisible(): a widget whose parent is not on screen yet is not
    // hidden itself. A first request for the state it is already in thus changes nothing.
    explicit Revealer(QWidget* widget)
        : QObject(widget)
        , widget_(widget)
        , progress_(new AnimatedValue(motion::standard, widget->isHidden() ? 0.0 : 1.0, this))
        , shown_(!widget->isHidden())
    {
        setObjectName(objectNameForLookup());
        connect(progress_, &AnimatedValue::valueChanged, this, &Revealer::follow);
        connect(progress_, &AnimatedValue::settled, this, &Revealer::finish);
    }

    static QString objectNameForLookup() { return QStringLiteral("bastovin-reveal"); }

    bool shown() const { return shown_; }

    void setShown(bool shown, Spring spring)
    {
        // A repeated request is dropped if its animation is running or done and the widget's
        // hidden flag agrees. If other code showed or hid the widget directly, the flag disagrees
        // and the request is carried out again.
        if (shown == shown_ && (progress_->isRunning() || progress_->value() == (shown ? 1.0 : 0.0))
            && widget_->isHidden() != shown)
            return;
        shown_ = shown;
        progress_->setCurve(spring);
        if (!motion::enabled()) {
            progress_->jumpTo(shown ? 1.0 : 0.0);
            finish();
            return;
        }
        if (shown && widget_->isHidden()) {
            progress_->jumpTo(0.0);
            // Height limit and opacity go to zero before show(), or the widget could appear at
            // full size for a moment.
            fullHeight_ = naturalHeight();
            widget_->setMaximumHeight(0);
            effect()->setOpacity(0);
            widget_->show();
        } else {
            // When caught midway the current height is too small: at 30 of a natural 80, the full
            // height must stay 80.
            fullHeight_ = std::max(widget_->height(), naturalHeight());
            effect();
        }
        progress_->animateTo(shown ? 1.0 : 0.0);
    }

private:
    int naturalHeight() const
    {
        const QWidget* parent = widget_->parentWidget();
        const int width = widget_->width() > 0 ? widget_->width() : (parent ? parent->width() : 0);
        if (widget_->hasHeightForWidth() && width > 0)
            return widget_->heightForWidth(width);
        return widget_->sizeHint().height();
    }

    // The widget owns the effect, and setGraphicsEffect(nullptr) deletes it, so it is looked up
    // each time and no pointer is kept.
    QGraphicsOpacityEffect* effect()
    {
        auto* current = qobject_cast<QGraphicsOpacityEffect*>(widget_->graphicsEffect());
        if (!current) {
            current = new QGraphicsOpacityEffect(widget_);
            current->setOpacity(progress_->value());
            widget_->setGraphicsEffect(current);
        }
        return current;
    }

    void follow(qreal t)
    {
        // At t = 0.25 a full height of 80 gives a limit of 20. The clamp keeps a spring's
        // overshoot from going past either end.
        widget_->setMaximumHeight(std::max(0, qRound(fullHeight_ * std::clamp(t, 0.0, 1.0))));
        if (auto* current = qobject_cast<QGraphicsOpacityEffect*>(widget_->graphicsEffect()))
            current->setOpacity(std::clamp(t, 0.0, 1.0));
    }

    void finish()
    {
        // The effect draws through an offscreen picture; a settled widget has none.
        widget_->setGraphicsEffect(nullptr);
        widget_->setMaximumHeight(QWIDGETSIZE_MAX);
        widget_->setVisible(shown_);
    }

    QWidget* widget_;
    AnimatedValue* progress_;
    int fullHeight_ = 0;
    bool shown_ = false;
};

Revealer* revealerOf(const QWidget* widget)
{
    // Revealer has no Q_OBJECT macro, so qobject_cast cannot be used. Searching direct children
    // alone keeps a nested widget's helper from being taken for this one's.
    return dynamic_cast<Revealer*>(
        widget->findChild<QObject*>(Revealer::objectNameForLookup(), Qt::FindDirectChildrenOnly));
}

} // namespace

void setShown(QWidget* widget, bool shown, Spring spring)
{
    if (!widget)
        return;
    Revealer* revealer = revealerOf(widget);
    if (!revealer)
        revealer = new Revealer(widget);
    revealer->setShown(shown, spring);
}

bool isShown(const QWidget* widget)
{
    if (!widget)
        return false;
    if (const Revealer* revealer = revealerOf(widget))
        return revealer->shown();
    return !widget->isHidden();
}

} // namespace bastovin::ui::reveal
