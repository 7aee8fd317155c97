/*
 * Converts arranged windows into the records the rest of the program uses, checking what the
 * browser supplied on the way. Unusable bounds or target ids are left empty rather than dropping
 * the window or tab, and control characters in titles and URLs become spaces.
 */
#include "platform/browser/TabRecords.h"

#include <QRegularExpression>

namespace bastovin::browser {
namespace {

// The bounds the browser gave, when they are a real place on a screen; else unknown.
QRect plausible(const QRect& bounds)
{
    constexpr int limit = 1 << 20;
    // Positions may be negative, sizes start at 1: x = -1920 passes, a width of 0 does not. One
    // value out of range discards the whole rectangle.
    auto within = [](int v, int low) { return v >= low && v <= limit; };
    if (!bounds.isValid() || !within(bounds.x(), -limit) || !within(bounds.y(), -limit)
        || !within(bounds.width(), 1) || !within(bounds.height(), 1))
        return {};
    return bounds;
}

} // namespace

QString withoutControlCharacters(const QString& text)
{
    QString clean = text;
    for (QChar& c : clean)
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    return clean;
}

bool isValidTargetId(const QString& targetId)
{
    // The pattern is anchored, so the whole id must match; an empty one fails.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_-]{1,128}")));
    return pattern.match(targetId).hasMatch();
}

std::vector<ChromeWindow> chromeWindows(const std::vector<ListedWindow>& windows)
{
    std::vector<ChromeWindow> out;
    out.reserve(windows.size());
    for (const ListedWindow& listed : windows) {
        ChromeWindow window;
        window.chromeID = listed.windowId;
        window.bounds = plausible(listed.bounds);
        // An index outside the list, as with a window without tabs, leaves the title empty and no
        // tab marked active.
        const bool hasActive = listed.activeTab >= 0 && listed.activeTab < qsizetype(listed.tabs.size());
        if (hasActive)
            window.activeTitle = withoutControlCharacters(listed.tabs[size_t(listed.activeTab)].title);
        window.tabs.reserve(listed.tabs.size());
        for (size_t i = 0; i < listed.tabs.size(); ++i) {
            const ListedTab& from = listed.tabs[i];
            Tab tab;
            // Counting from 1 matches the positions TabOrder::targetAt() takes. The second tab of
            // window 7 gets index 2 and id "7-2".
            tab.index = qint64(i) + 1;
            tab.id = QString::number(listed.windowId) + QLatin1Char('-') + QString::number(tab.index);
            tab.title = withoutControlCharacters(from.title);
            tab.url = withoutControlCharacters(from.url);
            tab.isActive = hasActive && qsizetype(i) == listed.activeTab;
            if (isValidTargetId(from.targetId))
                tab.targetId = from.targetId;
            window.tabs.push_back(std::move(tab));
        }
        out.push_back(std::move(window));
    }
    return out;
}

} // namespace bastovin::browser
