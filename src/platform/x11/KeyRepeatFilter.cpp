#include "platform/x11/KeyRepeatFilter.h"

namespace bastovin::x11 {

bool KeyRepeatFilter::press(std::uint8_t keycode, std::uint32_t time)
{
    if (!down_.insert(keycode).second)
        return false;
    const auto released = lastRelease_.find(keycode);
    return released == lastRelease_.end() || released->second != time;
}

void KeyRepeatFilter::release(std::uint8_t keycode, std::uint32_t time)
{
    down_.erase(keycode);
    lastRelease_[keycode] = time;
}

void KeyRepeatFilter::clear()
{
    down_.clear();
    lastRelease_.clear();
}

} // namespace bastovin::x11
