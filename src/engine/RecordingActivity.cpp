/*
 * Keeps one atomic count for the process, raised and lowered by the lifetime of RecordingUnderWay
 * objects.
 */
#include "engine/RecordingActivity.h"

#include <atomic>

namespace bastovin {

namespace {

std::atomic<int> underWay { 0 };

} // namespace

int recordingsUnderWay()
{
    return underWay.load();
}

RecordingUnderWay::RecordingUnderWay()
{
    ++underWay;
}

RecordingUnderWay::~RecordingUnderWay()
{
    --underWay;
}

} // namespace bastovin
