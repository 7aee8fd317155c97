#pragma once

#include "model/CaptureWindow.h"

#include <QHash>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>

namespace bastovin::shell {

// The window the quick-record bar chooses when it opens, or none to leave the choice as it is.
// With another program's window in front (`frontProcess` is not `ownProcess`): that program's
// listed window highest in the stacking order (`stacking`: window id to position, 0 in front;
// windows without a position come after all others, in list order), and nothing when it has no
// listed window. Otherwise: the chosen window while it is listed, else the first browser
// window, else the first window.
std::optional<CaptureWindow> quickRecordChoice(const QList<CaptureWindow>& windows,
    std::optional<quint32> selected, std::optional<qint64> frontProcess, qint64 ownProcess,
    const QHash<quint32, int>& stacking);

// Where the bar's panel goes for content of `content` size, or none to leave it where it is.
// Content 10 pixels wide or less, or 2400 or more, keeps the frame. An unforced fit of a size
// within a pixel of `current` keeps it too. A forced fit (or a panel of no size yet) on a screen
// goes to `anchor` (the middle of its bottom edge); otherwise the panel keeps the middle of its
// bottom edge and grows up and to both sides.
std::optional<QRect> quickRecordFrame(QSize content, QRect current, bool force, std::optional<QPoint> anchor);

// The bar's place on a screen's available area: centred, its bottom edge 70 pixels above the
// area's bottom.
QPoint quickRecordDefaultAnchor(const QRect& available);

} // namespace bastovin::shell
