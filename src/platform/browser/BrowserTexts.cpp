/*
 * Finds a user-visible text by its key in a table fixed at compile time and picks the wording that
 * suits the browser's naming. The search takes the first entry with the key, so a second entry for
 * the same key would have no effect.
 */
#include "platform/browser/BrowserTexts.h"

#include <array>

namespace bastovin::browser {
namespace {

struct Entry {
    BrowserText key;
    // Must not be null, as it is the fallback for both namings.
    const char* generic;
    const char* chrome; // nullptr when the text does not name the browser
};

// The array takes its size from the entries. Nothing ties it to the enum, so a key without an
// entry still compiles and shows up as an empty text.
constexpr std::array kTexts {
    Entry { BrowserText::NotAuthorized, "Bastovin isn't allowed to control the browser yet.",
        "Bastovin isn't allowed to control Chrome yet." },
    Entry { BrowserText::NotRunning, "The browser isn't running.", "Chrome isn't running." },
    Entry { BrowserText::UnmatchedWindow, "Couldn't tell which browser window this is. Press refresh.",
        "Couldn't tell which Chrome window this is. Press refresh." },
    Entry { BrowserText::TimedOut, "The browser didn't answer in time.", nullptr },
    Entry { BrowserText::ScriptNotBuilt, "Couldn't build the script.", nullptr },
    Entry { BrowserText::UnknownError, "Unknown error", nullptr },
    Entry { BrowserText::TabNotFound, "Couldn't find that tab. Press refresh.", nullptr },
    Entry { BrowserText::Untitled, "Untitled", nullptr },
    Entry { BrowserText::NotAuthorizedHelp,
        "To list tabs, Bastovin talks to the browser through its local debugging port. Quit the browser "
        "and start it with --remote-debugging-port=0 and a separate profile folder (--user-data-dir), "
        "then press refresh. Programs on this computer can control a browser started this way, so use "
        "that profile only for what you record.",
        nullptr },
};

} // namespace

QString browserText(BrowserText text, BrowserNaming naming)
{
    for (const Entry& entry : kTexts) {
        if (entry.key != text)
            continue;
        // With Chrome naming, NotRunning gives "Chrome isn't running.", while TimedOut has no
        // Chrome wording and uses the generic one.
        const char* chosen = naming == BrowserNaming::Chrome && entry.chrome ? entry.chrome : entry.generic;
        return QString::fromUtf8(chosen);
    }
    return {};
}

} // namespace bastovin::browser
