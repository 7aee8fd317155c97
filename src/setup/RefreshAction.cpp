/*
 * Shows a refresh command in a tool bar and swaps its label for a spinner while something loads.
 * The action owns the loading flag and announces each change. A button created from it reads the
 * flag once and then follows the signal, so buttons in several tool bars agree. The button's own
 * copy of the flag picks the way it paints and answers the spinner's ticks.
 */
#include "setup/RefreshAction.h"

#include "ui/Spinner.h"
#include "ui/Theme.h"

#include <QPainter>
#include <QStyleOptionToolButton>
#include <QStylePainter>

namespace bastovin::setup {

RefreshAction::RefreshAction(QObject* parent)
    : QWidgetAction(parent)
{
}

void RefreshAction::setLoading(bool loading)
{
    if (loading == loading_)
        return;
    loading_ = loading;
    emit loadingChanged(loading);
}

QWidget* RefreshAction::createWidget(QWidget* parent)
{
    return new RefreshButton(this, parent);
}

RefreshButton::RefreshButton(RefreshAction* action, QWidget* parent)
    : QToolButton(parent)
    , ticks_(new ui::SpinnerTicks(this, [this] { return loading_; }))
{
    setObjectName(QStringLiteral("toolbar.refresh"));
    setDefaultAction(action);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setAutoRaise(true);
    setFocusPolicy(Qt::TabFocus);
    connect(action, &RefreshAction::loadingChanged, this, &RefreshButton::setLoading);
    // A tool bar may ask for its button in the middle of a load, after the signal has gone out.
    setLoading(action->isLoading());
}

void RefreshButton::setLoading(bool loading)
{
    if (loading == loading_)
        return;
    loading_ = loading;
    // The callback given to ticks_ reads loading_, so the flag is stored before this call.
    ticks_->refresh();
    update();
}

void RefreshButton::paintEvent(QPaintEvent* event)
{
    if (!loading_) {
        QToolButton::paintEvent(event);
        return;
    }
    // The button keeps its size and face; only its label gives way to the spinner.
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    option.text.clear();
    option.icon = QIcon();
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
    painter.setRenderHint(QPainter::Antialiasing);
    // QRect::center() names a whole pixel, and the added half reaches its middle. In a button 31
    // wide it gives 15, so the 14-wide spinner runs from 8.5 to 22.5.
    const QRectF spinner(QPointF(rect().center()) - QPointF(7, 7) + QPointF(0.5, 0.5), QSizeF(14, 14));
    ui::Spinner::paint(painter, spinner, ui::theme::withOpacity(ui::theme::primary(palette()), 0.8),
        ui::Spinner::currentPhase());
}

} // namespace bastovin::setup
