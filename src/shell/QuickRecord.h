#pragma once

namespace bastovin::shell {

// The floating quick-record bar as the rest of the shell reaches it: the quick-record hot key
// and the "Quick Record Bar" command toggle it, the tray's "Quick Record…" shows it.
class IQuickRecord {
public:
    virtual ~IQuickRecord() = default;
    // Hides the bar when it is shown and the recorder is idle, else shows it.
    virtual void toggle() = 0;
    virtual void show() = 0;
};

} // namespace bastovin::shell
