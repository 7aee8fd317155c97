/*
 * Gives each source its own queue of peaks stamped with due times on the caller's clock, which add
 * fills and take drains into one maximum.
 */
#include "engine/SoundLevels.h"

#include <algorithm>

namespace bastovin {

void SoundLevels::add(
    std::uint64_t source, const std::vector<float>& slicePeaks, std::int64_t durationNs, std::int64_t nowNs)
{
    if (slicePeaks.empty())
        return;
    Source& s = sources_[source];
    if (s.shownUntilNs - nowNs > kMostBehindNs) {
        s.slices.clear();
        s.shownUntilNs = nowNs;
    }
    // After what this source still has to show, and never before the piece arrived.
    const std::int64_t start = std::max(nowNs, s.shownUntilNs);
    for (std::size_t k = 0; k < slicePeaks.size(); ++k)
        s.slices.push_back({ start + std::int64_t(k) * kSliceNs, slicePeaks[k] });
    // Advances by the duration, not the slice count: a 120 ms piece starting at 0 has slices due
    // at 0, 50 and 100 ms, and the next follows at 120, not 150.
    s.shownUntilNs = start + std::max(durationNs, std::int64_t(0));
}

float SoundLevels::take(std::int64_t nowNs)
{
    float loudest = 0;
    for (auto& [id, s] : sources_) {
        // Stopping at the first slice not yet due relies on due times rising along the queue.
        while (!s.slices.empty() && s.slices.front().dueNs <= nowNs) {
            loudest = std::max(loudest, s.slices.front().peak);
            s.slices.pop_front();
        }
    }
    return loudest;
}

} // namespace bastovin
