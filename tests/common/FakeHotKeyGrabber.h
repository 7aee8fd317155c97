#pragma once

#include "platform/x11/HotKeyGrabber.h"

#include <QList>
#include <map>

namespace bastovin::test {

// A grabber that notes every grab and ungrab; combinations listed in `taken` are held by
// "another program". press() plays the X server delivering a key press.
class FakeHotKeyGrabber : public x11::HotKeyGrabber {
public:
    QList<x11::KeyCombination> grabs; // every grab asked for, also refused ones
    QList<GrabId> ungrabs;
    QList<x11::KeyCombination> taken;
    std::map<GrabId, x11::KeyCombination> live;

    std::optional<GrabId> grab(const x11::KeyCombination& combination) override
    {
        grabs.append(combination);
        if (taken.contains(combination))
            return std::nullopt;
        for (const auto& [id, held] : live)
            if (held == combination)
                return std::nullopt;
        live.emplace(nextId_, combination);
        return nextId_++;
    }

    void ungrab(GrabId id) override
    {
        ungrabs.append(id);
        live.erase(id);
    }

    // The press of a live combination, delivered queued like the real one; nothing for others.
    void press(const x11::KeyCombination& combination)
    {
        for (const auto& [id, held] : live)
            if (held == combination)
                QMetaObject::invokeMethod(
                    this, [this, grabId = id] { emit pressed(grabId); }, Qt::QueuedConnection);
    }

private:
    GrabId nextId_ = 1;
};

} // namespace bastovin::test
