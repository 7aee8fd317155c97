#pragma once

#include <QWidget>

class QLabel;

namespace bastovin {

class PlayerSheetModel;

// The row under the timeline: the selection's start and end with a button each that moves
// them to the playhead, the selection's length between them, and Reset. None of them moves
// the player.
class TrimControls : public QWidget {
    Q_OBJECT
public:
    explicit TrimControls(PlayerSheetModel& model, QWidget* parent = nullptr);

private:
    void refresh();

    PlayerSheetModel& model_;
    QLabel* start_;
    QLabel* end_;
    QLabel* selected_;
};

} // namespace bastovin
