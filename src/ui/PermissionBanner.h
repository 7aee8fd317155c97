#pragma once

#include "ui/BannerFrame.h"

class QAbstractButton;

namespace bastovin::ui {

// The banner shown when the program cannot see windows: what is missing and three ways on.
// Its buttons only report themselves; the page connects them (Request Access asks for access at
// once and then refreshes the window list; Open Settings opens the screen-capture settings;
// Relaunch restarts the program).
class PermissionBanner : public BannerFrame {
    Q_OBJECT
public:
    explicit PermissionBanner(QWidget* parent = nullptr);

    QAbstractButton* requestAccessButton() const { return requestAccess_; }
    QAbstractButton* openSettingsButton() const { return openSettings_; }
    QAbstractButton* relaunchButton() const { return relaunch_; }

signals:
    void requestAccessClicked();
    void openSettingsClicked();
    void relaunchClicked();

private:
    QAbstractButton* requestAccess_;
    QAbstractButton* openSettings_;
    QAbstractButton* relaunch_;
};

} // namespace bastovin::ui
