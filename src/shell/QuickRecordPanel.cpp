#include "shell/QuickRecordPanel.h"

#include "platform/x11/Connection.h"
#include "platform/x11/WindowActivation.h"
#include "shell/QuickRecordDesktop.h"
#include "shell/QuickRecordTexts.h"
#include "shell/ShellLog.h"

#include <QGuiApplication>
#include <cstdlib>
#include <QMouseEvent>
#include <QPainterPath>
#include <QRegion>
#include <QtGui/qguiapplication_platform.h>
#include <QVBoxLayout>

namespace bastovin::shell {

QuickRecordPanel::QuickRecordPanel(bool translucent, QWidget* parent)
    : QWidget(parent,
          Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus
              | Qt::NoDropShadowWindowHint)
    , translucent_(translucent)
{
    setObjectName(QStringLiteral("quickRecordPanel"));
    setWindowTitle(quicktexts::barTitle);
    setAccessibleName(quicktexts::barTitle);
    // Chosen before the window exists: only then does it get a visual with an alpha channel.
    if (translucent_)
        setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        showOnEveryWorkspace();
}

void QuickRecordPanel::setContent(QWidget* content)
{
    content_ = content;
    layout()->addWidget(content);
    content->installEventFilter(this);
}

void QuickRecordPanel::bringToFront()
{
    show();
    raise();
}

void QuickRecordPanel::setOutline(std::function<QRect()> outline, int radius)
{
    outline_ = std::move(outline);
    radius_ = radius;
    cutToOutline();
}

void QuickRecordPanel::cutToOutline()
{
    // Only the X server cuts a window to a shape. Before its first layout the content has Qt's
    // default size, so the cut waits for the content's size to come (see eventFilter).
    if (translucent_ || !outline_ || !content_ || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    const QRect shape = outline_().translated(content_->pos());
    if (shape.isEmpty())
        return;
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(shape), radius_, radius_);
    setMask(QRegion(rounded.toFillPolygon().toPolygon()));
}

bool QuickRecordPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == content_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        cutToOutline();
    return QWidget::eventFilter(watched, event);
}

void QuickRecordPanel::showOnEveryWorkspace()
{
    try {
        // The process's bar connection: a new one would wait for the X server here.
        x11::Connection* connection = QuickRecordDesktop::shared().connection();
        if (!connection)
            return;
        const auto window = xcb_window_t(winId());
        // The window is made on Qt's connection: that connection's round trip has it made before
        // ours names it.
        if (auto* qt = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
            std::free(xcb_get_input_focus_reply(qt->connection(), xcb_get_input_focus(qt->connection()), nullptr));
        if (!x11::markFloatingPanel(*connection, window))
            qCInfo(shellLog) << "the quick-record bar may stay on one workspace: the X server refused its hints";
    } catch (const std::exception& error) {
        qCInfo(shellLog) << "the quick-record bar stays on one workspace:" << error.what();
    }
}

void QuickRecordPanel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    grab_ = event->globalPosition().toPoint() - pos();
    moved_ = false;
    event->accept();
}

void QuickRecordPanel::mouseMoveEvent(QMouseEvent* event)
{
    if (!grab_ || !(event->buttons() & Qt::LeftButton)) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const QPoint place = event->globalPosition().toPoint() - *grab_;
    if (place != pos()) {
        move(place);
        moved_ = true;
    }
    event->accept();
}

void QuickRecordPanel::mouseReleaseEvent(QMouseEvent* event)
{
    if (!grab_ || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    grab_.reset();
    if (moved_)
        emit dragged(QPoint(x() + width() / 2, y() + height()));
    moved_ = false;
    event->accept();
}

} // namespace bastovin::shell
