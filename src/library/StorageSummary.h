#pragma once

#include "model/DiskSpace.h"

#include <QRectF>
#include <QWidget>
#include <optional>

namespace bastovin {

// How much room is left on the save folder's volume, as the card warns about it.
enum class StorageWarning {
    none, // 5 GB or more available
    low, // below 5 GB: orange, "Running low on space"
    almostFull, // below 1 GB: red, "Disk almost full: recording may stop"
};

StorageWarning storageWarning(const std::optional<DiskSpace>& disk);
// The warning's legend text; empty for none.
QString storageWarningText(StorageWarning warning);

// The widths of the bar's two filled segments; the rest of the bar is the free part.
struct StorageSegments {
    qreal other = 0; // everything on the volume that is not a recording
    qreal recordings = 0; // at least 4 wide when there is anything recorded at all

    friend bool operator==(const StorageSegments&, const StorageSegments&) = default;
};

// The bar's segments for a bar `width` wide, a volume of `total` bytes with `available` left,
// and `recordingsBytes` of recordings on it.
StorageSegments storageSegments(qreal width, qint64 total, qint64 available, qint64 recordingsBytes);

// The card above the list of recordings: the recordings' total size and count, and, when the
// volume's figures could be read, what is left on it with a warning when that runs low, a bar
// that splits the volume into other files, recordings and free space, and its legend. It holds
// only the three figures it is given.
class StorageSummary : public QWidget {
    Q_OBJECT
public:
    explicit StorageSummary(QWidget* parent = nullptr);

    void setFigures(qint64 recordingsBytes, qint64 recordingCount, std::optional<DiskSpace> disk);
    qint64 recordingsBytes() const { return recordingsBytes_; }
    qint64 recordingCount() const { return recordingCount_; }
    const std::optional<DiskSpace>& disk() const { return disk_; }

    // Where each part of the card goes in a card `width` wide; the parts that are not shown
    // are empty rectangles.
    struct Layout {
        QRectF header;
        QRectF rightGroup; // the available figures
        QRectF bar;
        QRectF legend;
        qreal height = 0;
    };
    Layout layoutFor(qreal width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void paintHeader(QPainter& painter, const Layout& layout);
    void paintBar(QPainter& painter, const QRectF& bar);
    void paintLegend(QPainter& painter, const QRectF& legend);
    qreal rightGroupWidth() const;
    void refreshAccessibleText();

    qint64 recordingsBytes_ = 0;
    qint64 recordingCount_ = 0;
    std::optional<DiskSpace> disk_;
};

} // namespace bastovin
