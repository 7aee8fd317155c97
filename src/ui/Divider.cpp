/*
 * Fills its one-pixel width with the theme's primary colour at opacity 0.14, looked up anew at
 * each paint.
 */
#include "ui/Divider.h"

#include "ui/Theme.h"

#include <QPainter>

namespace bastovin::ui {

Divider::Divider(int height, QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(1, height);
}

void Divider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), theme::withOpacity(theme::primary(palette()), 0.14));
}

} // namespace bastovin::ui
