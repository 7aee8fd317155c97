#pragma once

#include "model/RecordingChoices.h"
#include "platform/x11/HotKeyGrabber.h"

#include <QKeySequence>
#include <QString>
#include <cstdint>
#include <optional>

namespace bastovin::shell {

// The stored hot-key choices keep the key codes and modifier masks they were first defined
// with: virtual key codes of the keyboard and Carbon modifier masks.
namespace keys {
inline constexpr std::uint32_t r = 15;
inline constexpr std::uint32_t space = 49;
inline constexpr std::uint32_t command = 0x100;
inline constexpr std::uint32_t shift = 0x200;
inline constexpr std::uint32_t option = 0x800;
inline constexpr std::uint32_t control = 0x1000;
} // namespace keys

// One combination of the hot-key pickers: what is registered and what the user reads.
struct HotKeyCombination {
    std::uint32_t keyCode = 0;
    std::uint32_t modifiers = 0;
    const char* label = ""; // Ctrl+Alt+R: Command is Super, Option is Alt, Control is Ctrl
};

HotKeyCombination combinationOf(HotKeyChoice choice);
HotKeyCombination combinationOf(QuickHotKeyChoice choice);

QString hotKeyLabel(HotKeyChoice choice);
QString hotKeyLabel(QuickHotKeyChoice choice);

// The same combination as a key sequence of the program's own windows.
QKeySequence keySequenceOf(const HotKeyCombination& combination);

// Why the choice could not be registered, for the settings page.
QString hotKeyProblem(HotKeyChoice choice);
QString hotKeyProblem(QuickHotKeyChoice choice);

// The key on this desktop for a stored key code and modifier mask: R and Space, with Command
// as Super, Option as Alt, Control as Ctrl. No value for a key code that names no key here.
std::optional<x11::KeyCombination> keyCombinationFor(std::uint32_t keyCode, std::uint32_t modifiers);

} // namespace bastovin::shell
