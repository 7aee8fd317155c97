#pragma once

#include "ui/AnimatedValue.h"
#include "ui/Icon.h"

#include <QList>
#include <QWidget>
#include <optional>

class QAbstractButton;
class QHBoxLayout;

namespace bastovin::ui {

// A segmented picker: a row of equal segments of which one is chosen, the chosen one raised on
// a sliding thumb. Bind "currentIndex" to a setting (a choice by index); a segment with a
// symbol and no text needs an accessible name.
class SegmentedPicker : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int currentIndex READ currentIndex WRITE setCurrentIndex NOTIFY currentIndexChanged USER true)
public:
    struct Segment {
        QString text;
        std::optional<Icon> icon;
        QString accessibleName; // when there is no text
    };

    explicit SegmentedPicker(QWidget* parent = nullptr);

    void setSegments(const QList<Segment>& segments);
    void addSegment(const Segment& segment);
    int count() const;

    // -1 when none is chosen. Setting it does not emit when nothing changes.
    int currentIndex() const { return current_; }
    void setCurrentIndex(int index);

    QAbstractButton* segmentButton(int index) const;
    // Where the thumb is drawn, in segments from the left.
    qreal thumbPosition() const { return thumb_->value(); }

signals:
    // Any change, from the user or from setCurrentIndex.
    void currentIndexChanged(int index);
    // A segment chosen by the user.
    void activated(int index);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF segmentRect(qreal position) const;
    void choose(int index, bool byUser);

    QHBoxLayout* row_;
    QList<QAbstractButton*> buttons_;
    int current_ = -1;
    AnimatedValue* thumb_;
};

} // namespace bastovin::ui
