/*
 * Keeps a tray icon, its tooltip and its menu in step with the recorder, and opens a popup panel
 * beside the icon. The recorder's signals lead to render, which compares with what is already
 * shown before it touches the icon; the settings store's signal leads to followSetting, which
 * shows or hides the icon. The panel exists just from its opening until it is closed and deleted,
 * so panel_ is checked before each use.
 */
#include "shell/TrayItem.h"

#include "model/Formatting.h"
#include "model/SettingsKeys.h"
#include "model/SettingsStore.h"
#include "shell/AppModel.h"
#include "shell/ShellTexts.h"
#include "ui/Icons.h"
#include "ui/Theme.h"
#include "workflow/RecorderViewModel.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QScreen>

namespace bastovin::shell {

namespace {

using Kind = RecorderState::Kind;

enum IconKind { neutral, recording, paused };

// Takes the palette at the time of the call; render calls it when the kind changes, not on each
// tick of the elapsed time.
QIcon iconFor(int kind)
{
    const QPalette palette = QApplication::palette();
    switch (kind) {
    case recording:
        return ui::icons::icon(ui::Icon::recordCircleFill, ui::theme::red(palette));
    case paused:
        return ui::icons::icon(ui::Icon::pauseCircleFill, ui::theme::orange(palette));
    default:
        // A tray has no template images: a grey that reads on light and dark panels.
        return ui::icons::icon(ui::Icon::recordCircle, QColor(0x8e, 0x8e, 0x93));
    }
}

} // namespace

// The menu cannot have this object as its parent, since a QMenu takes only a widget, and
// setContextMenu does not take ownership. The unique_ptr therefore owns it.
TrayItem::TrayItem(AppModel& model, TrayPanel::Actions actions, QObject* parent)
    : QObject(parent)
    , model_(model)
    , actions_(std::move(actions))
    , menu_(std::make_unique<QMenu>())
{
    QAction* quick = menu_->addAction(texts::quickRecord);
    QAction* open = menu_->addAction(texts::openBastovin);
    menu_->addSeparator();
    QAction* quit = menu_->addAction(texts::trayQuit);
    connect(quick, &QAction::triggered, this, [this] {
        if (IQuickRecord* bar = model_.quickRecord())
            bar->show();
    });
    connect(open, &QAction::triggered, this, [this] { model_.showMainWindow(); });
    connect(quit, &QAction::triggered, this, [this] {
        if (actions_.quit)
            actions_.quit();
    });
    icon_.setContextMenu(menu_.get());
    // Trigger is the plain click. Other reasons are passed over here, among them Context, the
    // request for the menu set above.
    connect(&icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            togglePanel();
    });

    RecorderViewModel& recorder = model_.recorder();
    connect(&recorder, &RecorderViewModel::stateChanged, this, &TrayItem::render);
    connect(&recorder, &RecorderViewModel::elapsedChanged, this, &TrayItem::render);
    connect(&model_.settings(), &SettingsStore::changed, this, [this](const QString& key) {
        if (key == bastovin::keys::showMenuBarItem)
            followSetting();
    });
    // Runs before followSetting so that the icon has its picture and tooltip by the time it is
    // made visible.
    render();
    followSetting();
}

TrayItem::~TrayItem()
{
    // The panel has no parent, so one that is still open is deleted here; after a close the
    // QPointer is null and this does nothing.
    delete panel_.data();
}

QString TrayItem::toolTipText() const
{
    const RecorderViewModel& recorder = model_.recorder();
    QString text = texts::appName + texts::trayToolTipSeparator + recorder.statusText();
    if (recorder.state().isRunning())
        text += u' ' + formatDuration(recorder.elapsed());
    return text;
}

void TrayItem::render()
{
    const RecorderState state = model_.recorder().state();
    // Countdown, starting and stopping count as neutral. The first call always sets an icon,
    // because iconKind_ starts at -1, which is no kind.
    const int kind = state.is(Kind::recording) ? recording : state.is(Kind::paused) ? paused : neutral;
    if (kind != iconKind_) {
        iconKind_ = kind;
        icon_.setIcon(iconFor(kind));
    }
    // Each change of the tooltip is a message on the bus: only a new text is sent.
    const QString tip = toolTipText();
    if (tip != icon_.toolTip())
        icon_.setToolTip(tip);
}

void TrayItem::followSetting()
{
    const bool shown = model_.settings().boolValue(bastovin::keys::showMenuBarItem);
    icon_.setVisible(shown);
    if (!shown && panel_)
        panel_->close();
}

void TrayItem::togglePanel()
{
    if (panel_ && panel_->isVisible()) {
        panel_->close();
        return;
    }
    if (!panel_) {
        panel_ = new TrayPanel(model_, actions_);
        panel_->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
        // Closing deletes the panel and the QPointer turns null, so the next opening builds a new
        // one from the recorder's current state.
        panel_->setAttribute(Qt::WA_DeleteOnClose);
        connect(panel_, &TrayPanel::done, panel_, &QWidget::close);
    }
    // An XEmbed tray tells where the icon is; a StatusNotifierItem host does not.
    const QRect place = icon_.geometry();
    const QPoint anchor = place.isEmpty() ? QCursor::pos() : QPoint(place.center().x(), place.bottom());
    QScreen* screen = QGuiApplication::screenAt(anchor);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // Example: available area 1920 x 1040 at the origin, a 24 px icon at (1800, 1048), a 280 x 176
    // panel. The frame starts at (1671, 1071) and ends at y = 1246, below 1039, so its bottom
    // moves to 1048 and its top to 873. The clamps then give (1640, 864), flush with the right and
    // lower edges.
    QRect frame(QPoint(anchor.x() - panel_->width() / 2, anchor.y()), panel_->size());
    if (screen) {
        const QRect available = screen->availableGeometry();
        // Below the icon when there is room, else above it; always inside the screen.
        if (frame.bottom() > available.bottom())
            frame.moveBottom(place.isEmpty() ? anchor.y() : place.top());
        // The inner max matters when the panel is larger than the screen: std::clamp needs a lower
        // bound no greater than the upper one. The left and top edges then win.
        frame.moveLeft(std::clamp(frame.left(), available.left(), std::max(available.left(), available.right() - frame.width() + 1)));
        frame.moveTop(std::clamp(frame.top(), available.top(), std::max(available.top(), available.bottom() - frame.height() + 1)));
    }
    panel_->move(frame.topLeft());
    panel_->show();
    panel_->activateWindow();
}

} // namespace bastovin::shell
