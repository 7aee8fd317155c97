#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <vector>

namespace bastovin {

// What the level meter shows of a recording's sound. Each source's sound is measured in slices
// of 50 ms as it arrives, and the slices are shown at the pace they were recorded: the first
// when its piece arrives, the next 50 ms later, and so on. A source that hands over its sound
// in pieces of seconds (some sound servers' virtual microphones) then moves the meter as the
// sound moved, instead of making it jump once a piece and fall silent in between.
class SoundLevels {
public:
    static constexpr std::int64_t kSliceNs = 50'000'000;
    // A source whose pieces come faster than they are shown (its clock runs fast) is let fall
    // at most this far behind: then what it still had to show is dropped.
    static constexpr std::int64_t kMostBehindNs = 3'000'000'000;

    // The peaks of one piece of a source's sound, lasting `durationNs`, 50 ms of it apiece (the
    // last may be shorter), arriving at `nowNs`.
    void add(std::uint64_t source, const std::vector<float>& slicePeaks, std::int64_t durationNs,
        std::int64_t nowNs);
    // The loudest slice of any source that is due by `nowNs`, taken off with every other due
    // one; 0 when none is due.
    float take(std::int64_t nowNs);

private:
    struct Slice {
        std::int64_t dueNs;
        float peak;
    };
    struct Source {
        std::deque<Slice> slices;
        std::int64_t shownUntilNs = 0; // when what it handed over so far has all been shown
    };
    std::map<std::uint64_t, Source> sources_;
};

} // namespace bastovin
