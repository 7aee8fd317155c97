/*
 * Sorts an application into a category by its id and its desktop categories. classifyAppCategory
 * first tries the start of the id against built-in prefixes, and goes on to the desktop categories
 * when none fits, ending at other. The first match wins in both tables, so the order of their
 * entries is part of the result.
 */
#include "model/AppCategory.h"

#include <array>
#include <vector>

namespace bastovin {

namespace {

struct PrefixList {
    AppCategory category;
    std::vector<const char*> prefixes;
};

// Reverse-DNS application ids; many of them are also the ids of Flatpak installs.
const std::array<PrefixList, 4>& prefixLists()
{
    // Built once, on the first call, and only read afterwards. Creative and productivity have no
    // list here, so they can come only from the desktop rules.
    static const std::array<PrefixList, 4> lists { {
        { AppCategory::browsers,
            { "com.google.Chrome", "com.apple.Safari", "org.mozilla.firefox", "org.mozilla.nightly",
                "company.thebrowser", "com.brave.Browser", "com.microsoft.edgemac", "com.operasoftware",
                "com.vivaldi", "org.chromium", "app.zen-browser", "com.duckduckgo", "com.kagi",
                "org.torproject" } },
        { AppCategory::meetings,
            { "us.zoom", "com.microsoft.teams", "com.apple.FaceTime", "com.cisco.webex", "com.skype",
                "com.hnc.Discord", "com.google.meet", "com.loom", "com.around", "co.gather" } },
        { AppCategory::media,
            { "com.apple.QuickTimePlayerX", "org.videolan.vlc", "com.colliderli.iina", "com.apple.TV",
                "com.apple.Music", "com.spotify", "io.mpv", "com.plexapp", "com.firecore",
                "com.apple.Podcasts", "com.movist", "com.elmedia", "com.apple.Photos", "tv.twitch",
                "com.netflix" } },
        { AppCategory::developer,
            { "com.apple.dt.Xcode", "com.google.android.studio", "com.jetbrains", "com.microsoft.VSCode",
                "com.apple.Terminal", "com.googlecode.iterm2", "com.todesktop", "dev.warp", "com.sublimetext",
                "com.postmanlabs", "com.docker", "com.github" } },
    } };
    return lists;
}

struct CategoryRule {
    AppCategory category;
    std::vector<const char*> desktopCategories;
};

// In order of precedence. A terminal counts as a developer tool, as the prefix lists have it.
const std::array<CategoryRule, 6>& desktopRules()
{
    static const std::array<CategoryRule, 6> rules { {
        { AppCategory::browsers, { "WebBrowser" } },
        { AppCategory::meetings,
            { "VideoConference", "Telephony", "InstantMessaging", "Chat", "IRCClient" } },
        { AppCategory::media, { "AudioVideo", "Audio", "Video", "Player", "Music", "TV" } },
        { AppCategory::developer,
            { "Development", "IDE", "Debugger", "RevisionControl", "WebDevelopment", "Building", "Profiling",
                "TerminalEmulator" } },
        { AppCategory::creative,
            { "Graphics", "2DGraphics", "3DGraphics", "RasterGraphics", "VectorGraphics", "Photography" } },
        { AppCategory::productivity,
            { "Office", "Finance", "Education", "Dictionary", "Utility", "News", "Calendar",
                "ContactManagement", "Database", "WordProcessor", "Spreadsheet", "Presentation",
                "ProjectManagement", "TextEditor" } },
    } };
    return rules;
}

} // namespace

// Compares with case and without regard to dots, and returns nothing when no prefix fits, as for
// an empty id. Keep prefixes narrow: "com.google" among the browsers would also take
// "com.google.android.studio", because that list is tried before the developer one.
std::optional<AppCategory> categoryFromIdPrefix(QStringView applicationId)
{
    for (const PrefixList& list : prefixLists())
        for (const char* prefix : list.prefixes)
            if (applicationId.startsWith(QLatin1StringView(prefix)))
                return list.category;
    return std::nullopt;
}

// The outer loop runs over the rules, so the order of the application's own categories does not
// matter: "Utility" with "TerminalEmulator" gives developer, whose rule comes before productivity.
// Names must match whole and in case, and an empty list gives other.
AppCategory categoryFromDesktopCategories(const QStringList& categories)
{
    for (const CategoryRule& rule : desktopRules())
        for (const char* name : rule.desktopCategories)
            if (categories.contains(QLatin1StringView(name)))
                return rule.category;
    return AppCategory::other;
}

// A known id overrules the desktop categories: one starting with "com.github" is developer even
// when its categories hold "Graphics".
AppCategory classifyAppCategory(const QString& applicationId, const QStringList& desktopCategories)
{
    if (const auto byPrefix = categoryFromIdPrefix(applicationId))
        return *byPrefix;
    return categoryFromDesktopCategories(desktopCategories);
}

} // namespace bastovin
