#pragma once

#include "model/RecordingItem.h"
#include "ui/Icon.h"

#include <QPixmap>
#include <QRectF>
#include <QWidget>
#include <array>
#include <optional>

namespace bastovin::ui {
class AnimatedValue;
namespace focus {
class RingTracker;
}
} // namespace bastovin::ui

namespace bastovin {

// What a row draws for its recording, derived from the item and the page's state alone; the
// paint code draws exactly this.
struct RecordingRowLook {
    // None: the picture itself is drawn.
    std::optional<ui::Icon> placeholder;
    // The chips under the name, in order: date, size, and the duration when known.
    QStringList chips;
    bool durationBadge = false;
    bool incomplete = false;
    bool playBadge = false;
    bool checkMark = false; // the selection circle before the picture
    bool hoverActions = false;

    static RecordingRowLook of(const RecordingItem& item, bool selecting, bool hovering);
    // The row's chip text for the date: abbreviated date and short time, in the user's locale.
    static QString dateText(const QDateTime& date);
};

// One recording of the Recordings page, painted as one widget: the picture with its duration,
// the name and the chips, and outside selection mode three small buttons (play, show in folder,
// move to trash) that brighten while the pointer is over the row. A single click toggles the
// selection in selection mode; a double click plays otherwise; the context menu offers the same
// actions in both modes. The row only asks: the page does the work.
class RecordingRow : public QWidget {
    Q_OBJECT
public:
    // The three small buttons, in their order.
    enum class Action { play, reveal, trash };
    static constexpr int actionCount = 3;

    explicit RecordingRow(QWidget* parent = nullptr);

    // Takes the item's new details in place (a picture or a duration that arrived); the same
    // item again changes nothing.
    void setItem(const RecordingItem& item);
    const RecordingItem& item() const { return item_; }
    void setSelecting(bool selecting);
    bool selecting() const { return selecting_; }
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    bool isHovering() const { return hovering_; }

    RecordingRowLook look() const { return RecordingRowLook::of(item_, selecting_, hovering_); }
    // The button's hit rectangle; empty while the buttons are not shown.
    QRectF actionRect(Action action) const;
    static QString actionText(Action action);
    // Asks for what the button does, as a click on it would.
    void trigger(Action action);
    // Opens the context menu at `pos` (row coordinates) without waiting for it.
    void openContextMenu(const QPoint& pos);

    // Every row's height.
    static int rowHeight();
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void toggleRequested();
    void playRequested();
    void revealRequested();
    void deleteRequested();
    void openRequested(); // in the desktop's default player

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Layout {
        QRectF check, thumbnail, name, meta, actions;
        std::array<QRectF, actionCount> buttons;
        QRectF incompleteChip; // empty when not shown
    };
    Layout layoutFor(const QRectF& bounds) const;
    std::optional<Action> actionAt(const QPointF& pos) const;
    void setHovering(bool hovering);
    void setHoveredAction(std::optional<Action> action);
    void paintThumbnail(QPainter& painter, const QRectF& frame, const RecordingRowLook& look);
    qreal paintChip(QPainter& painter, qreal x, qreal mid, ui::Icon icon, const QString& text, const QColor& fill,
        const QColor& ink, const QFont& font);
    void refreshAccessibleText();

    RecordingItem item_;
    bool selecting_ = false;
    bool selected_ = false;
    bool hovering_ = false;
    std::optional<Action> hoveredAction_;
    std::optional<Action> pressedAction_;
    bool pressedOnRow_ = false;
    ui::AnimatedValue* hoverT_;
    ui::AnimatedValue* selectedT_;
    ui::focus::RingTracker* ring_;
    // The picture at its drawn size, made again only when the picture or that size changes.
    QPixmap picture_;
    QSize pictureSize_;
    bool pictureStale_ = true;
};

} // namespace bastovin
