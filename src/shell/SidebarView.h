#pragma once

#include "shell/SidebarItem.h"

#include <QWidget>

class QListWidget;

namespace bastovin::shell {

class AppModel;
class RecordingStatusPill;

// The main window's sidebar: the program's name, one row per page (the Recordings row with the
// number of recordings), and the recorder's status pill at the bottom. The selected row is the
// model's selection, both ways. Each time the sidebar comes on screen it reloads the library.
class SidebarView : public QWidget {
    Q_OBJECT
public:
    explicit SidebarView(AppModel& model, QWidget* parent = nullptr);

    QListWidget* list() const { return list_; }
    RecordingStatusPill* pill() const { return pill_; }
    // The count on a row's badge; 0 shows no badge.
    int badgeCount(SidebarItem item) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void selectRow(SidebarItem item);

    AppModel& model_;
    QListWidget* list_;
    RecordingStatusPill* pill_;
};

} // namespace bastovin::shell
