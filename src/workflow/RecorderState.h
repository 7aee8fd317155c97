#pragma once

#include <QString>

namespace bastovin {

// Where the recorder is. Kinds in this order; only `countdown` carries a value, the number the
// countdown shows (3, 2 or 1).
struct RecorderState {
    enum class Kind { countdown, idle, starting, recording, paused, stopping };

    Kind kind = Kind::idle;
    int count = 0;

    static constexpr RecorderState countdown(int seconds) { return { Kind::countdown, seconds }; }
    static constexpr RecorderState idle() { return { Kind::idle, 0 }; }
    static constexpr RecorderState starting() { return { Kind::starting, 0 }; }
    static constexpr RecorderState recording() { return { Kind::recording, 0 }; }
    static constexpr RecorderState paused() { return { Kind::paused, 0 }; }
    static constexpr RecorderState stopping() { return { Kind::stopping, 0 }; }

    bool is(Kind k) const { return kind == k; }
    // Recording or paused: a file is being written and can be stopped.
    bool isRunning() const { return kind == Kind::recording || kind == Kind::paused; }

    // The status line of the menus and the recording status.
    QString statusText() const;

    friend bool operator==(const RecorderState&, const RecorderState&) = default;
};

// The set-up steps of the recording page, in order.
enum class RecorderStep { window, tab, options };

// The browser tab list of the chosen window. Only `unavailable` carries a value: the text that
// says why.
struct TabsState {
    enum class Kind { unavailable, idle, loading, needsPermission };

    Kind kind = Kind::idle;
    QString reason;

    static TabsState unavailable(QString why) { return { Kind::unavailable, std::move(why) }; }
    static TabsState idle() { return { Kind::idle, {} }; }
    static TabsState loading() { return { Kind::loading, {} }; }
    static TabsState needsPermission() { return { Kind::needsPermission, {} }; }

    bool is(Kind k) const { return kind == k; }

    friend bool operator==(const TabsState&, const TabsState&) = default;
};

// How far the tab previews have come: `done` tabs handled of `total`.
struct TabPreviewProgress {
    int done = 0;
    int total = 0;

    friend bool operator==(const TabPreviewProgress&, const TabPreviewProgress&) = default;
};

} // namespace bastovin
