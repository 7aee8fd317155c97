/*
 * Paints a 28-pixel-wide gradient from the window colour at the outer edge to the same colour
 * fully transparent on the inner side.
 */
#include "ui/EdgeFade.h"

#include <QLinearGradient>
#include <QPainter>

namespace bastovin::ui {

EdgeFade::EdgeFade(Qt::Edge edge, QWidget* parent)
    : QWidget(parent)
    , edge_(edge)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedWidth(28);
}

void EdgeFade::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor ground = palette().color(QPalette::Window);
    QLinearGradient fade(0, 0, width(), 0);
    QColor clear = ground;
    clear.setAlpha(0);
    // For the right edge it is clear at 0 and solid at 1; otherwise mirrored.
    fade.setColorAt(edge_ == Qt::RightEdge ? 0 : 1, clear);
    fade.setColorAt(edge_ == Qt::RightEdge ? 1 : 0, ground);
    painter.fillRect(rect(), fade);
}

} // namespace bastovin::ui
