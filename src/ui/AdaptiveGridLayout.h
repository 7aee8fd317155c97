#pragma once

#include <QLayout>
#include <QList>
#include <QMargins>

namespace bastovin::ui {

// A grid whose columns adapt to the width: as many columns of at least the minimum width as fit,
// each as wide as the room allows up to the maximum, the block of columns centred. Items fill
// the rows in order; a row is as high as its highest item at the column width.
class AdaptiveGridLayout : public QLayout {
    Q_OBJECT
public:
    AdaptiveGridLayout(int minimumColumnWidth, int maximumColumnWidth, int horizontalSpacing,
        int verticalSpacing, QWidget* parent = nullptr);
    ~AdaptiveGridLayout() override;

    // How far every item's widget reaches past its cell (room it keeps for a shadow, such as
    // CardButton::shadowMargins()): the cell is the widget's geometry less these margins.
    void setItemBleed(const QMargins& bleed);

    // The column rule: n = max(1, ⌊(width + spacing) / (minimum + spacing)⌋).
    static int columnCount(int width, int minimumColumnWidth, int spacing);
    // Each column's width for n columns: min(maximum, (width − (n − 1) · spacing) / n).
    static int columnWidth(int width, int columns, int maximumColumnWidth, int spacing);

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Lays the items out in `rect` (moving them only when `apply`); returns the height used.
    int arrange(const QRect& rect, bool apply) const;
    int cellHeight(QLayoutItem* item, int columnWidth) const;

    QList<QLayoutItem*> items_;
    int minimum_;
    int maximum_;
    int hSpacing_;
    int vSpacing_;
    QMargins bleed_;
};

} // namespace bastovin::ui
