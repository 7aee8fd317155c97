#pragma once

namespace bastovin {

// How many recordings this process is making right now, for work that should make way for
// them (an export bounds its encoder's threads while one runs). Any thread.
int recordingsUnderWay();

// Counts one recording for as long as it lives.
class RecordingUnderWay {
public:
    RecordingUnderWay();
    ~RecordingUnderWay();
    RecordingUnderWay(const RecordingUnderWay&) = delete;
    RecordingUnderWay& operator=(const RecordingUnderWay&) = delete;
};

} // namespace bastovin
