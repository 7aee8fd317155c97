/*
 * Reads release items from an XML feed and picks the one to offer. parseFeed walks the document
 * and hands each item element to readItem, which consumes it up to its end tag; newestUpdate then
 * filters such a list by channel and version. isTrustedUpdateUrl is a separate test on a link.
 */
#include "shell/AppcastFeed.h"

#include "shell/VersionOrder.h"

#include <QXmlStreamReader>

namespace bastovin::shell {

namespace {

FeedItem readItem(QXmlStreamReader& reader)
{
    FeedItem item;
    QUrl enclosure;
    while (reader.readNextStartElement()) {
        const QStringView name = reader.name();
        if (name == u"version") {
            // A child element inside this text raises a reader error, which makes parseFeed reject
            // the whole document.
            item.version = reader.readElementText().trimmed();
        } else if (name == u"shortVersionString") {
            item.displayVersion = reader.readElementText().trimmed();
        } else if (name == u"channel") {
            item.channel = reader.readElementText().trimmed();
        } else if (name == u"link") {
            item.page = QUrl(reader.readElementText().trimmed(), QUrl::StrictMode);
        } else if (name == u"enclosure") {
            enclosure = QUrl(reader.attributes().value(QStringLiteral("url")).toString().trimmed(), QUrl::StrictMode);
            // Moves past the enclosure's end tag, which would otherwise end the loop before the
            // item's remaining elements.
            reader.skipCurrentElement();
        } else {
            reader.skipCurrentElement();
        }
    }
    // Filled in after the loop, so the order of elements in the item does not matter.
    if (item.page.isEmpty())
        item.page = enclosure;
    if (item.displayVersion.isEmpty())
        item.displayVersion = item.version;
    return item;
}

} // namespace

std::optional<std::vector<FeedItem>> parseFeed(const QByteArray& document)
{
    QXmlStreamReader reader(document);
    if (!reader.readNextStartElement() || reader.name() != u"rss")
        return std::nullopt;
    std::vector<FeedItem> items;
    // Items may sit in the RSS <channel> or directly under the root.
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == u"item") {
            FeedItem item = readItem(reader);
            if (!item.version.isEmpty())
                items.push_back(std::move(item));
        }
    }
    // Malformed XML also ends the loop, so items read before the error are dropped.
    if (reader.hasError())
        return std::nullopt;
    return items;
}

std::optional<FeedItem> newestUpdate(
    const std::vector<FeedItem>& items, const QString& running, const QSet<QString>& allowedChannels)
{
    std::optional<FeedItem> best;
    for (const FeedItem& item : items) {
        if (!item.channel.isEmpty() && !allowedChannels.contains(item.channel))
            continue;
        if (compareVersions(item.version, running) <= 0)
            continue;
        // Strictly greater, so of two equal versions the earlier in the feed stays.
        if (!best || compareVersions(item.version, best->version) > 0)
            best = item;
    }
    return best;
}

bool isTrustedUpdateUrl(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    // QUrl lowercases the scheme, so HTTPS passes too.
    return url.scheme() == u"https";
}

} // namespace bastovin::shell
