#pragma once

#include <QScrollArea>

namespace bastovin::ui {

class EdgeFade;

// A strip of chips that scrolls sideways without bars; the wheel moves it too, and its ends
// fade where it runs on.
class ChipStrip : public QScrollArea {
public:
    ChipStrip(QWidget* content, QWidget* parent);

    QSize sizeHint() const override { return widget()->sizeHint(); }
    QSize minimumSizeHint() const override { return { 80, widget()->sizeHint().height() }; }

protected:
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeFades();

    EdgeFade* leading_;
    EdgeFade* trailing_;
};

} // namespace bastovin::ui
