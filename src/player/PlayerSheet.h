#pragma once

#include "player/PlayerSheetModel.h"

#include <QWidget>
#include <functional>

class QPushButton;

namespace bastovin {

class VideoPlayer;

// The sheet that plays one recording: a header with its name, its description and the
// actions on the file, the picture with its transport bar, and (while Edit is on) the trim
// editor and the export bar. It plays from the moment it is shown (a file that cannot be played
// says so in the picture's place); once hidden it pauses and stops its loading and its export
// (whose partial file goes). Done (or Escape) closes its window; Return presses the focused
// control, never Done.
class PlayerSheet : public QWidget {
    Q_OBJECT
public:
    struct Environment {
        // Selects the file in the file manager.
        std::function<void(const QString& path)> reveal;
        // Opens an exported recording in the player (the sheet is replaced).
        std::function<void(const QString& path)> play;
        // Empty members take the real thing: the desktop's program for the file, and the
        // clipboard.
        std::function<void(const QString& path)> openExternally;
        std::function<void(const QString& path)> copyFile;
        // Makes the player; the real one plays sound through the default output.
        std::function<VideoPlayer*(QObject* parent)> makePlayer;
        PlayerSheetModel::Environment model;
    };

    // The sheet's smallest and preferred sizes.
    static constexpr QSize kMinimumSize { 900, 640 };
    static constexpr QSize kIdealSize { 1020, 720 };

    PlayerSheet(const QString& path, Environment environment, QWidget* parent = nullptr);
    ~PlayerSheet() override;

    PlayerSheetModel& model() { return *model_; }
    VideoPlayer& player() { return *player_; }

    QSize sizeHint() const override { return kIdealSize; }

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* makeHeader();
    QWidget* makeProblem(QWidget* stage);
    QWidget* makeEditor();
    void tintEditButton();

    Environment environment_;
    VideoPlayer* player_;
    PlayerSheetModel* model_;
    QWidget* editor_ = nullptr;
    QPushButton* editButton_ = nullptr;
    bool loaded_ = false;
};

} // namespace bastovin
