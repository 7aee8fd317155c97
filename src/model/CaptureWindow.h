#pragma once

#include "model/Geometry.h"

#include <QHash>
#include <QString>
#include <functional>

namespace bastovin {

// The X windows behind one listed window: the application's own (client) window and the
// window manager's frame around it (0 when unmanaged or unknown). Filled in and read by the
// capture code only.
struct CaptureHandle {
    quint32 client = 0;
    quint32 frame = 0;

    friend bool operator==(const CaptureHandle&, const CaptureHandle&) = default;
};

// One capturable window, as the window list gives it.
struct CaptureWindow {
    quint32 id = 0; // the X client window id; the window's identity
    CaptureHandle scWindow;
    QString title;
    QString appName;
    QString bundleID; // the application id; never empty for a listed window
    qint32 pid = 0; // 0 when unknown
    RectD frame; // in X pixels (one point is one pixel), top-left origin
    bool isOnScreen = false;
    // Off screen because it is minimised, not because it is on another workspace.
    bool isMinimized = false;
    // Shown full screen by the window manager.
    bool isFullScreen = false;

    // "1440 × 900": the frame's width and height truncated towards zero.
    QString sizeLabel() const;
    // The title, or the application's name when the window has none.
    QString displayTitle() const { return title.isEmpty() ? appName : title; }

    // Every field equal. Plain equality leaves out the on-screen flag and the application
    // fields, so a window list must be compared with this before it is kept as it is:
    // otherwise a window that was minimised and is back keeps its stale flag.
    bool sameInEveryField(const CaptureWindow& other) const
    {
        return *this == other && scWindow == other.scWindow && appName == other.appName
            && bundleID == other.bundleID && pid == other.pid && isOnScreen == other.isOnScreen
            && isMinimized == other.isMinimized && isFullScreen == other.isFullScreen;
    }

    // Same window, same title and same frame; identity and hash are the id alone.
    friend bool operator==(const CaptureWindow& a, const CaptureWindow& b)
    {
        return a.id == b.id && a.title == b.title && a.frame == b.frame;
    }
};

inline size_t qHash(const CaptureWindow& window, size_t seed = 0)
{
    return ::qHash(window.id, seed);
}

} // namespace bastovin

template <> struct std::hash<bastovin::CaptureWindow> {
    size_t operator()(const bastovin::CaptureWindow& window) const noexcept
    {
        return std::hash<quint32> {}(window.id);
    }
};
