#pragma once

#include <QSlider>

namespace bastovin::ui {

// A horizontal slider over a range of real numbers (in hundredths). It reports only what the
// user does (a drag, a click on the groove, a key): setting its value from code never reports,
// so a control that shows a stored number can follow the store without writing it back.
class DoubleSlider : public QSlider {
    Q_OBJECT
public:
    explicit DoubleSlider(QWidget* parent = nullptr);

    void setRange(double minimum, double maximum);
    double minimumValue() const;
    double maximumValue() const;
    // Moves the handle without reporting (held within the range).
    void setDoubleValue(double value);
    double doubleValue() const;

signals:
    // The user moved the handle to `value`.
    void userMoved(double value);

private:
    static constexpr double kSteps = 100;
};

} // namespace bastovin::ui
