/*
 * Hooks a one-time event filter onto a widget and posts the given work when its first paint event
 * arrives.
 */
#include "ui/AfterFirstPaint.h"

#include "workflow/Detach.h"

#include <QEvent>

namespace bastovin::ui {

namespace {

class FirstPaintWatch : public QObject {
public:
    FirstPaintWatch(QWidget* widget, std::function<void()> work)
        : QObject(widget)
        , widget_(widget)
        , work_(std::move(work))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == widget_ && event->type() == QEvent::Paint && work_) {
            widget_->removeEventFilter(this);
            // The filter sees the event before the widget paints, so the work is posted, not run.
            // Emptying work_ keeps it to one post.
            postAfterTimers(widget_, std::exchange(work_, {}));
            deleteLater();
        }
        return false;
    }

private:
    QWidget* widget_;
    std::function<void()> work_;
};

} // namespace

void afterFirstPaint(QWidget* widget, std::function<void()> work)
{
    new FirstPaintWatch(widget, std::move(work));
}

} // namespace bastovin::ui
