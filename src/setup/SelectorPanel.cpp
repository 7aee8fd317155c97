#include "setup/SelectorPanel.h"

#include "setup/AreaSelectorView.h"
#include "setup/CropLog.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QWindow>

namespace bastovin::setup {

namespace {

// Another program (a menu just closing, say) may hold the keyboard for a moment, and the X
// server grants a grab only once the panel is on screen: asked again this often, this long.
constexpr int grabInterval = 20;
constexpr int grabAttempts = 100;

} // namespace

SelectorPanel::SelectorPanel(QRect geometry, QSizeF windowSize, const RectD& start, bool translucent)
    : QWidget(nullptr,
          Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint | Qt::WindowStaysOnTopHint
              | Qt::WindowDoesNotAcceptFocus)
    , view_(new AreaSelectorView(windowSize, start, this))
    , translucent_(translucent)
{
    setObjectName(QStringLiteral("areaSelectorPanel"));
    // Chosen before the window exists: only then does it get a visual with an alpha channel.
    if (translucent_)
        setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setGeometry(geometry);
    view_->setGeometry(rect());
    connect(view_, &AreaSelectorView::done, this, &SelectorPanel::finish);
    grabRetry_.setInterval(grabInterval);
    connect(&grabRetry_, &QTimer::timeout, this, &SelectorPanel::tryGrabKeyboard);
}

SelectorPanel::~SelectorPanel()
{
    // Whoever waits for the choice hears of it also when the panel goes without one.
    finish(std::nullopt);
}

void SelectorPanel::setBackground(const QImage& picture)
{
    view_->setBackground(picture);
}

void SelectorPanel::present()
{
    show();
    raise();
    grabKeyboard();
    grabAttempts_ = 0;
    tryGrabKeyboard();
}

void SelectorPanel::tryGrabKeyboard()
{
    if (finished_ || holdsKeyboard_)
        return;
    QWindow* window = windowHandle();
    if (window && window->setKeyboardGrabEnabled(true)) {
        holdsKeyboard_ = true;
        grabRetry_.stop();
        emit keyboardTaken();
        return;
    }
    if (++grabAttempts_ >= grabAttempts) {
        grabRetry_.stop();
        qCWarning(lcCrop) << "the area selector did not get the keyboard; its buttons still work";
        return;
    }
    grabRetry_.start();
}

void SelectorPanel::releaseKeyboardGrab()
{
    grabRetry_.stop();
    releaseKeyboard();
    if (QWindow* window = windowHandle(); window && holdsKeyboard_)
        window->setKeyboardGrabEnabled(false);
    holdsKeyboard_ = false;
}

void SelectorPanel::finish(std::optional<RectD> chosen)
{
    if (finished_)
        return;
    finished_ = true;
    releaseKeyboardGrab();
    hide();
    emit done(chosen);
}

void SelectorPanel::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        view_->confirm();
        return;
    case Qt::Key_Escape:
        view_->cancel();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void SelectorPanel::closeEvent(QCloseEvent* event)
{
    finish(std::nullopt);
    event->accept();
}

} // namespace bastovin::setup
