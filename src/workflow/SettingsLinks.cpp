/*
 * Maps each privacy link key to the settings programs that may open for it and the help text to
 * show otherwise. The lookup scans one shared table, and nothing is launched here.
 */
#include "workflow/SettingsLinks.h"

#include "platform/browser/BrowserTexts.h"
#include "workflow/WorkflowTexts.h"

namespace bastovin {

namespace texts = workflow::texts;

const std::vector<SettingsLink>& settingsLinks()
{
    // Built once, on the first call, and never changed after that, so the pointers settingsLinkFor
    // returns into it stay valid between calls. An entry with an empty panel list has only its
    // help text to offer.
    static const std::vector<SettingsLink> table {
        { settingslinks::screenCapture, {}, texts::screenHelpTitle, texts::screenHelpText },
        { settingslinks::inputMonitoring, {}, texts::inputHelpTitle, texts::inputHelpText },
        { settingslinks::microphone,
            {
                { QStringLiteral("pavucontrol"), {} },
                { QStringLiteral("gnome-control-center"), { QStringLiteral("sound") } },
                { QStringLiteral("systemsettings"), { QStringLiteral("kcm_pulseaudio") } },
            },
            texts::microphoneHelpTitle, texts::microphoneHelpText },
        // Access to a camera is a matter of the video group, which no settings panel changes.
        { settingslinks::camera, {}, texts::cameraHelpTitle, texts::cameraHelpText },
        { settingslinks::automation, {}, texts::browserHelpTitle,
            browser::browserText(browser::BrowserText::NotAuthorizedHelp) },
    };
    return table;
}

// The key must match exactly, including case.
const SettingsLink* settingsLinkFor(const QString& key)
{
    for (const SettingsLink& link : settingsLinks())
        if (link.key == key)
            return &link;
    return nullptr;
}

} // namespace bastovin
