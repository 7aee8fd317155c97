#pragma once

#include <QWidget>

class QLabel;
class QSlider;

namespace bastovin {

class VideoPlayer;
class VideoSurface;

namespace ui {
class SymbolButton;
}

// The controls under the picture: play or pause, the position (drag to move), the time, the
// volume with mute, and full screen.
class PlayerTransportBar : public QWidget {
    Q_OBJECT
public:
    PlayerTransportBar(VideoPlayer& player, VideoSurface* surface, QWidget* parent = nullptr);

private:
    void showPosition(double seconds);
    void showPlaying(bool playing);
    void showVolume();

    VideoPlayer& player_;
    ui::SymbolButton* playPause_;
    QSlider* position_;
    QLabel* time_;
    ui::SymbolButton* mute_;
    QSlider* volume_;
    ui::SymbolButton* fullScreen_;
};

} // namespace bastovin
