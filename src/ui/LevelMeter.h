#pragma once

#include <QWidget>

namespace bastovin::ui {

// The segmented audio meter: a row of bars 8 px high sharing the width, green, yellow and red
// along the row, lit up to the level (see LevelMeterRule). For assistive technology it is
// "Audio level" with the level as "N percent".
class LevelMeter : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double level READ level WRITE setLevel)
public:
    explicit LevelMeter(int segments = 24, QWidget* parent = nullptr);

    double level() const { return level_; }
    // Repaints only when another bar lights or goes dark.
    void setLevel(double level);
    int segments() const { return segments_; }
    void setSegments(int segments);
    int litCount() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double level_ = 0;
    int segments_;
};

} // namespace bastovin::ui
