#pragma once

#include "model/Geometry.h"
#include "setup/CropGeometry.h"

#include <QStaticText>
#include <QWidget>
#include <optional>

namespace bastovin::setup {

// The interactive crop box over a picture of a window (the crop editor) or over the window
// itself (the area selector): a box with eight handles, the outside dimmed, a rule-of-thirds
// grid and the box's size in window points. Dragging the background draws a new box, dragging
// inside the box moves it, dragging a handle resizes it. When the box covers the whole window
// only a hint shows, and a drag anywhere draws.
//
// It edits one crop through `cropRect` and does nothing else: the owner sets it and follows
// cropRectChanged. The unit square is drawn on the widget less `contentMargin` on every side,
// which leaves the handles room to show at the window's edges.
class CropBoxOverlay : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QRectF cropRect READ cropRect WRITE setCropRect NOTIFY cropRectChanged)
public:
    using Handle = CropHandle;

    explicit CropBoxOverlay(QWidget* parent = nullptr);

    QRectF cropRect() const { return crop_.toQRectF(); }
    void setCropRect(const QRectF& crop);
    RectD crop() const { return crop_; }
    void setCrop(const RectD& crop);

    // The window's size in points, for the size label.
    void setPointSize(QSizeF pointSize);
    QSizeF pointSize() const { return pointSize_; }
    // The smallest box a drag leaves, in unit terms.
    void setMinSize(double minSize) { minSize_ = minSize; }
    void setContentMargin(int margin);
    int contentMargin() const { return margin_; }
    // The button that records the full window on this screen, named by the hint.
    void setFullWindowButton(const QString& buttonText);
    QString fullWindowButton() const { return fullWindowButton_; }

    // Where the unit square is drawn, in widget coordinates.
    QRectF contentRect() const { return content_; }
    // The box in widget coordinates.
    QRectF boxRect() const { return box_; }
    QPointF handleCenter(Handle handle) const;
    bool showsHint() const { return !showsBox_; }
    // What a press at this point (widget coordinates) would take.
    CropHit hitAt(QPointF point) const;

signals:
    void cropRectChanged(const QRectF& crop);
    // The user pressed on the overlay: whatever else was moving the box should stop.
    void editingStarted();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    enum class Drag { none, pendingMove, moving, pendingDraw, drawing, resizing };

    void relayout();
    void layoutHint();
    void applyDrag(QPointF position);
    void endDrag();
    void updateCursor(const CropHit& hit);
    void refreshAccessibleText();
    QPointF toContent(QPointF widgetPoint) const { return widgetPoint - content_.topLeft(); }

    RectD crop_ = RectD::unit();
    QSizeF pointSize_;
    double minSize_ = cropbox::minimumBox;
    int margin_ = 0;
    QString fullWindowButton_;

    // Laid out on every change of the crop, the size or the palette; paint only reads them.
    QRectF content_;
    QRectF box_;
    bool showsBox_ = false;
    QString label_;
    QRectF labelRect_;
    QRectF hintRect_;
    QRectF hintSymbolRect_;
    QPointF hintTitleAt_;
    QPointF hintLineAt_;
    QStaticText hintTitle_;
    QStaticText hintLine_;

    Drag drag_ = Drag::none;
    Handle dragHandle_ = Handle::tl;
    QPointF pressAt_;
    std::optional<RectD> dragStart_;
    std::optional<QPointF> newStart_;
};

} // namespace bastovin::setup
