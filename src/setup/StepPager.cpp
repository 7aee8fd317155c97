#include "setup/StepPager.h"

#include "setup/StepPosition.h"
#include "ui/AnimatedValue.h"

#include <QApplication>
#include <QResizeEvent>
#include <cmath>

namespace bastovin::setup {

StepPager::StepPager(QWidget* parent)
    : QWidget(parent)
    , offset_(new ui::AnimatedValue(ui::motion::pager, 0.0, this))
{
    setObjectName(QStringLiteral("pager"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    connect(offset_, &ui::AnimatedValue::valueChanged, this, &StepPager::arrange);
    connect(offset_, &ui::AnimatedValue::settled, this, &StepPager::arrange);
}

void StepPager::setPage(RecorderStep step, QWidget* page)
{
    if (QWidget* old = pages_.value(step); old && old != page)
        old->deleteLater();
    page->setParent(this);
    pages_.insert(step, page);
    arrange();
}

QWidget* StepPager::currentPage() const
{
    return steps_.isEmpty() ? nullptr : pages_.value(steps_.at(position_));
}

qreal StepPager::offset() const
{
    return offset_->value();
}

bool StepPager::isSliding() const
{
    return offset_->isRunning();
}

void StepPager::setSteps(const QList<RecorderStep>& steps, RecorderStep current, bool animated)
{
    const qsizetype position = stepPosition(steps, current);
    const bool moved = steps != steps_ || position != position_;
    steps_ = steps;
    position_ = position;
    // A slide under way goes on to the new place: a re-lay from a fresh window listing must not
    // cut it short.
    if (animated || offset_->isRunning())
        offset_->animateTo(qreal(position));
    else
        offset_->jumpTo(qreal(position));
    if (moved)
        arrange();
}

void StepPager::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void StepPager::arrange()
{
    const int w = width();
    const int h = height();
    const qreal offset = offset_->value();
    QWidget* current = currentPage();
    for (auto it = pages_.cbegin(); it != pages_.cend(); ++it) {
        QWidget* page = it.value();
        const qsizetype at = steps_.indexOf(it.key());
        // A page is on screen while any of it is inside the pager; once the row rests, only
        // the current one.
        const bool shown = at >= 0 && (page == current || std::abs(qreal(at) - offset) < 1.0);
        if (shown) {
            page->setGeometry(qRound((qreal(at) - offset) * w), 0, w, h);
            page->setAttribute(Qt::WA_TransparentForMouseEvents, page != current);
        }
        // Focus never stays behind in a page that is leaving.
        if (page != current && current && page->isAncestorOf(QApplication::focusWidget()))
            current->setFocus(Qt::OtherFocusReason);
        page->setVisible(shown);
    }
}

} // namespace bastovin::setup
