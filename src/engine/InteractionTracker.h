#pragma once

#include "model/Geometry.h"
#include "platform/x11/InputMonitor.h"

#include <QPointF>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace bastovin {

// Watches clicks and typed keys anywhere on the desktop while a recording runs, and gives the
// compositor what to draw for the moment of each frame. Positions are root-window pixels with
// the origin at the top-left corner, as X reports them; times are host-clock seconds.
class InteractionTracker : public std::enable_shared_from_this<InteractionTracker> {
public:
    struct Click {
        QPointF point;
        double time = 0;
    };

    struct Snapshot {
        QPointF cursor;
        std::vector<Click> clicks; // the ones still shown, oldest first
        std::optional<QString> keyText; // present only while the key badge is shown
        RectD windowFrame;
    };

    // What the tracker reads from the desktop. Tests replace it.
    struct Desktop {
        std::function<QPointF()> mouseLocation;
        std::function<std::optional<qint64>()> frontmostPid;
        std::function<double()> now; // host clock, seconds
        // Starts global watching; dropping the returned object stops it.
        std::function<std::shared_ptr<void>(bool clicks, bool keys, x11::InputMonitor::Handlers)> monitor;
    };

    // The tracker of the X desktop.
    static std::shared_ptr<InteractionTracker> create();
    static std::shared_ptr<InteractionTracker> create(Desktop desktop);

    // Whether typed keys can be seen in this session (XInput 2 on X11; not on Wayland).
    static bool canListenToKeys();

    // Keeps the frame and target, forgets earlier clicks and keys, and starts watching clicks
    // and keys as asked. Keys typed while another process's window is in front are ignored
    // when a target is given.
    void start(const RectD& windowFrame, std::optional<qint32> targetPID, bool clicks, bool keys);
    void stop();

    // The state at host time `now` (seconds): clicks older than 1.5 s are dropped for good,
    // the key text is given for 1.8 s after the last key.
    Snapshot snapshot(double now);

    // Written by the capture service's window watch on every pass.
    void setWindowFrame(const RectD& frame);

    // What the global monitors call; public so tests can feed them directly.
    void recordClick(QPointF point);
    void recordKey(const x11::KeyPress& key);

private:
    explicit InteractionTracker(Desktop desktop);

    const Desktop desktop_;

    std::mutex lock_;
    std::vector<Click> clicks_;
    QString keyText_;
    double keyTime_ = -1000;
    RectD windowFrame_;
    std::optional<qint32> targetPID_;
    std::shared_ptr<void> monitors_;
};

} // namespace bastovin
