#pragma once

#include "workflow/RecorderState.h"

#include <QList>
#include <QMap>
#include <QWidget>

namespace bastovin::ui {
class AnimatedValue;
}

namespace bastovin::setup {

// The recording page's pages side by side, one per shown step, each exactly the pager's size;
// the row slides so that the current page fills the pager. A page is kept for its step (it
// keeps its state while others come and go). Only the current page takes the pointer, the
// keyboard and assistive technology: the others are hidden once the slide is over, and pass
// the pointer through while it runs.
class StepPager : public QWidget {
    Q_OBJECT
public:
    explicit StepPager(QWidget* parent = nullptr);

    // The page shown for `step`; the pager takes it.
    void setPage(RecorderStep step, QWidget* page);
    QWidget* page(RecorderStep step) const { return pages_.value(step); }

    // The shown steps and the current one (the first when `current` is not among them).
    // Animated slides to the new place; otherwise it is taken at once, unless a slide is under
    // way, which then goes on to the new place.
    void setSteps(const QList<RecorderStep>& steps, RecorderStep current, bool animated);

    QList<RecorderStep> steps() const { return steps_; }
    qsizetype currentPosition() const { return position_; }
    QWidget* currentPage() const;
    // How far the row has slid, in pages.
    qreal offset() const;
    bool isSliding() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange();

    QMap<RecorderStep, QWidget*> pages_;
    QList<RecorderStep> steps_;
    qsizetype position_ = 0;
    ui::AnimatedValue* offset_;
};

} // namespace bastovin::setup
