/*
 * Translates the hot-key choices into the forms their users need. A choice is looked up in one of
 * two tables, which give its stored key code, modifier mask and label; from these come the key
 * sequence for the program's own windows and the keysym with X11 modifiers for the global grab.
 * Both translations know only R and Space, so a new key in a table needs a branch in each.
 */
#include "shell/HotKeyChoices.h"

#include "shell/ShellTexts.h"

#include <array>
#include <utility>
#include <xkbcommon/xkbcommon-keysyms.h>

namespace bastovin::shell {

namespace {

constexpr std::array<std::pair<HotKeyChoice, HotKeyCombination>, 4> recordingTable { {
    { HotKeyChoice::cmdShiftR, { keys::r, keys::command | keys::shift, "Super+Shift+R" } },
    { HotKeyChoice::ctrlOptR, { keys::r, keys::control | keys::option, "Ctrl+Alt+R" } },
    { HotKeyChoice::optCmdR, { keys::r, keys::option | keys::command, "Alt+Super+R" } },
    { HotKeyChoice::ctrlOptCmdR, { keys::r, keys::control | keys::option | keys::command, "Ctrl+Alt+Super+R" } },
} };

// No combination here is also in recordingTable: the R rows differ in their modifiers. Keep it so,
// or the two hot keys could ask for the same keys.
constexpr std::array<std::pair<QuickHotKeyChoice, HotKeyCombination>, 4> quickTable { {
    { QuickHotKeyChoice::ctrlOptSpace, { keys::space, keys::control | keys::option, "Ctrl+Alt+Space" } },
    { QuickHotKeyChoice::ctrlOptCmdSpace,
        { keys::space, keys::control | keys::option | keys::command, "Ctrl+Alt+Super+Space" } },
    { QuickHotKeyChoice::optShiftR, { keys::r, keys::option | keys::shift, "Alt+Shift+R" } },
    { QuickHotKeyChoice::ctrlShiftR, { keys::r, keys::control | keys::shift, "Ctrl+Shift+R" } },
} };

template <typename Table, typename Choice> HotKeyCombination lookUp(const Table& table, Choice choice)
{
    for (const auto& [c, combination] : table)
        if (c == choice)
            return combination;
    // A choice without a row gets the first one, so the order of the tables matters: the first row
    // is the fallback.
    return table[0].second;
}

} // namespace

HotKeyCombination combinationOf(HotKeyChoice choice)
{
    return lookUp(recordingTable, choice);
}

HotKeyCombination combinationOf(QuickHotKeyChoice choice)
{
    return lookUp(quickTable, choice);
}

QString hotKeyLabel(HotKeyChoice choice)
{
    return QString::fromLatin1(combinationOf(choice).label);
}

QString hotKeyLabel(QuickHotKeyChoice choice)
{
    return QString::fromLatin1(combinationOf(choice).label);
}

QKeySequence keySequenceOf(const HotKeyCombination& combination)
{
    // Any code other than Space becomes R here, while keyCombinationFor refuses codes it does not
    // know.
    QKeyCombination sequence(combination.keyCode == keys::space ? Qt::Key_Space : Qt::Key_R);
    Qt::KeyboardModifiers modifiers;
    // The mask is translated bit by bit: 0x1800 is control and option, which gives Ctrl+Alt.
    if (combination.modifiers & keys::command)
        modifiers |= Qt::MetaModifier;
    if (combination.modifiers & keys::shift)
        modifiers |= Qt::ShiftModifier;
    if (combination.modifiers & keys::option)
        modifiers |= Qt::AltModifier;
    if (combination.modifiers & keys::control)
        modifiers |= Qt::ControlModifier;
    return QKeySequence(QKeyCombination(modifiers, sequence.key()));
}

QString hotKeyProblem(HotKeyChoice choice)
{
    return hotKeyLabel(choice) + texts::hotKeyTakenForRecording;
}

QString hotKeyProblem(QuickHotKeyChoice choice)
{
    return hotKeyLabel(choice) + texts::hotKeyTakenForQuickRecord;
}

std::optional<x11::KeyCombination> keyCombinationFor(std::uint32_t keyCode, std::uint32_t modifiers)
{
    x11::KeyCombination combination;
    // The keysym is the lowercase r even for combinations with Shift, which is carried by the
    // modifiers alone.
    if (keyCode == keys::r)
        combination.keysym = XKB_KEY_r;
    else if (keyCode == keys::space)
        combination.keysym = XKB_KEY_space;
    else
        return std::nullopt;
    // For example, 0x300 is command and shift and becomes kSuper with kShift. Bits outside the
    // four masks are ignored.
    if (modifiers & keys::command)
        combination.modifiers |= x11::kSuper;
    if (modifiers & keys::shift)
        combination.modifiers |= x11::kShift;
    if (modifiers & keys::option)
        combination.modifiers |= x11::kAlt;
    if (modifiers & keys::control)
        combination.modifiers |= x11::kControl;
    return combination;
}

} // namespace bastovin::shell
