#pragma once

#include "model/NeighbourServices.h"

#include <QList>
#include <optional>

namespace bastovin::test {

// A library that notes each reload together with the file the active-recording query named
// at that moment, so a test can tell whether the recorder still held its writer.
class FakeLibrary : public RecordingsLibrary {
public:
    ActiveRecordingQuery activeURL;
    QList<std::optional<QString>> reloads;

    void reload() override { reloads.append(activeURL ? activeURL() : std::nullopt); }
};

// A shell that notes what the screens asked of it.
class FakeShell : public AppShell {
public:
    QList<PlayerItem> playerItems;
    int shown = 0;

    void setPlayerItem(const PlayerItem& item) override { playerItems.append(item); }
    void showMainWindow() override { ++shown; }
};

} // namespace bastovin::test
