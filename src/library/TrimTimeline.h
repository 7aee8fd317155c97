#pragma once

#include <QPixmap>
#include <QWidget>

namespace bastovin {

class PlayerSheetModel;

// The editor's timeline: the recording's pictures in a strip, the parts outside the selection
// dimmed, the selection framed in yellow between two handles, and the playhead. Dragging a
// handle moves that end of the selection (never closer than the minimum to the other) and
// shows the picture there; pressing or dragging on the strip moves the player without touching
// the selection.
class TrimTimeline : public QWidget {
    Q_OBJECT
public:
    explicit TrimTimeline(PlayerSheetModel& model, QWidget* parent = nullptr);

    // The strip's area: inset so the handles and the playhead can stand out around it.
    QRectF stripRect() const;
    const PlayerSheetModel& model() const { return model_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The player should show this time (exactly).
    void seekRequested(double seconds);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    enum class Drag { None, Start, End, Scrub };

    QRectF handleRect(double x) const;
    void paintStrip(QPainter& painter, const QRectF& strip);
    void scrubTo(double x);
    void dragTo(double x);

    PlayerSheetModel& model_;
    Drag drag_ = Drag::None;
    // Where the drag began, in the timeline's own coordinates (not the handle's, which moves
    // with the drag), and the value the handle had then.
    double pressX_ = 0;
    double base_ = 0;
    QPixmap stripCache_;
};

} // namespace bastovin
