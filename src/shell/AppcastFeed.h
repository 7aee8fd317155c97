#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QUrl>
#include <optional>
#include <vector>

namespace bastovin::shell {

// One release in the update feed. The feed is an RSS document whose <item>s each hold:
//   <version>2.1 Beta 2</version>            the version, compared with the running one
//   <shortVersionString>2.1b2</shortVersionString>   optional, what the user reads
//   <channel>beta</channel>                  optional; none: every channel
//   <link>https://…/download</link>          the release's download page
//   <enclosure url="https://…"/>             used when there is no <link>
//   <pubDate>…</pubDate>                     ignored
// Elements are matched by their local name, whatever their namespace.
struct FeedItem {
    QString version;
    QString displayVersion; // shortVersionString, else version
    QString channel;
    QUrl page;

    friend bool operator==(const FeedItem&, const FeedItem&) = default;
};

// The items of a feed; none when the document is not well-formed XML or has no RSS root.
// Items without a version are left out.
std::optional<std::vector<FeedItem>> parseFeed(const QByteArray& document);

// The newest item above `running` whose channel is empty or allowed; none when there is none.
std::optional<FeedItem> newestUpdate(
    const std::vector<FeedItem>& items, const QString& running, const QSet<QString>& allowedChannels);

// Only https links are opened or fetched. Anything else from a feed or a build setting is
// refused.
bool isTrustedUpdateUrl(const QUrl& url);

} // namespace bastovin::shell
