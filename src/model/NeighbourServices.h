#pragma once

#include "model/PlayerItem.h"

#include <QString>
#include <functional>
#include <optional>

namespace bastovin {

// What the recording side asks of the recordings library and of the application shell. The
// shell implements both and hands them to the recorder and the screens.

// The recordings library.
class RecordingsLibrary {
public:
    virtual ~RecordingsLibrary() = default;
    // Starts reading the save folder again on the main thread; never fails (an unusable
    // folder lists nothing). The file named by the active-recording query is left out.
    virtual void reload() = 0;
};

// Names the file being written while the recorder holds a writer, nothing otherwise. Holds
// what it asks weakly.
using ActiveRecordingQuery = std::function<std::optional<QString>()>;

// The application shell's main window.
class AppShell {
public:
    virtual ~AppShell() = default;
    // Presents the player for this recording; stored and announced every time, also for the
    // item already shown, so the same file can be opened again.
    virtual void setPlayerItem(const PlayerItem& item) = 0;
    // Makes the main window once, then brings the program and the window to the front.
    virtual void showMainWindow() = 0;
};

} // namespace bastovin
