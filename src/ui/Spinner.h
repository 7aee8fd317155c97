#pragma once

#include <QColor>
#include <QWidget>
#include <functional>

class QPainter;

namespace bastovin::ui {

// The small indeterminate progress spinner: twelve spokes that fade round the circle. Every
// spinner on screen turns from one shared clock, by time, so they keep their speed under load;
// with motion off they stand still.
class Spinner : public QWidget {
    Q_OBJECT
public:
    explicit Spinner(int diameter = 16, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The painted spinner, for cards that draw one themselves; the spoke at `phase` (0…11) is
    // the brightest. Such a card attaches itself to the clock while it shows one.
    static void paint(QPainter& painter, const QRectF& rect, const QColor& colour, int phase);
    static int currentPhase();
    static void attach(QWidget* widget);
    static void detach(QWidget* widget);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int diameter_;
};

// Keeps a widget that paints spinners itself on the shared clock while it is visible and
// `showsSpinner` says it shows one. Rides on the widget; call refresh() when what it shows changes.
class SpinnerTicks : public QObject {
public:
    SpinnerTicks(QWidget* widget, std::function<bool()> showsSpinner);

    void refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* widget_;
    std::function<bool()> showsSpinner_;
};

} // namespace bastovin::ui
