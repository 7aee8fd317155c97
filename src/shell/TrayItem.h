#pragma once

#include "shell/TrayPanel.h"

#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <memory>

class QMenu;

namespace bastovin::shell {

class AppModel;

// The program's item in the desktop's tray: an icon by the recorder's state (a neutral circle,
// red while recording, orange while paused), the state and the elapsed time in its tooltip, the
// panel on a click and a menu for hosts that only show menus. It is there exactly while
// "showMenuBarItem" is on, following each change of it.
class TrayItem : public QObject {
    Q_OBJECT
public:
    TrayItem(AppModel& model, TrayPanel::Actions actions, QObject* parent = nullptr);
    ~TrayItem() override;

    QSystemTrayIcon& icon() { return icon_; }
    QMenu* menu() const { return menu_.get(); }
    // The panel while it is open.
    TrayPanel* panel() const { return panel_; }

    // "Bastovin — Recording 00:07".
    QString toolTipText() const;
    // Opens the panel under the icon (at the pointer where the host gives no place), or
    // closes it when open.
    void togglePanel();

private:
    void render();
    void followSetting();

    AppModel& model_;
    TrayPanel::Actions actions_;
    QSystemTrayIcon icon_;
    std::unique_ptr<QMenu> menu_;
    QPointer<TrayPanel> panel_;
    int iconKind_ = -1;
};

} // namespace bastovin::shell
