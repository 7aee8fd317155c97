// Reading the update feed: the version order, the feed's items, the choice by channel, and which
// links are trusted.
#include "shell/AppcastFeed.h"
#include "shell/VersionOrder.h"

#include <gtest/gtest.h>

namespace bastovin::shell {
namespace {

using namespace Qt::StringLiterals;

// Runs each pair both ways round, so a row is listed once and the order is still shown to be
// consistent.
TEST(VersionOrder, ComparesAsPeopleRead)
{
    struct Case {
        const char16_t* a;
        const char16_t* b;
        int order;
    };
    // Parts compare as numbers, so 1.9 comes before 1.10, and missing parts count as zero. Alpha,
    // beta and rc come in that order before the plain release, whatever their case or spacing. The
    // last row has more digits than a 64-bit integer holds and must still come out greater.
    const Case cases[] = {
        { u"1.9", u"1.10", -1 },
        { u"2.1", u"2.1.0", 0 },
        { u"2.1 Beta 2", u"2.1", -1 },
        { u"2.1b1", u"2.1b2", -1 },
        { u"2.1 beta 3", u"2.1rc1", -1 },
        { u"2.1 alpha", u"2.1 beta", -1 },
        { u"2.1 BETA 2", u"2.1 beta 2", 0 },
        { u"2.1.1", u"2.1 rc 1", 1 },
        { u"2.0.1", u"2.1 alpha", -1 },
        { u"10", u"9.99", 1 },
        { u"1.0", u"1", 0 },
        { u"", u"0", 0 },
        { u"99999999999999999999999", u"1", 1 },
    };
    for (const Case& c : cases) {
        const int forward = compareVersions(QStringView(c.a), QStringView(c.b));
        const int backward = compareVersions(QStringView(c.b), QStringView(c.a));
        // Only the sign of the result counts, so it is reduced to -1, 0 or 1 before comparing.
        EXPECT_EQ((forward > 0) - (forward < 0), c.order) << QString::fromUtf16(c.a).toStdString() << " vs "
                                                          << QString::fromUtf16(c.b).toStdString();
        EXPECT_EQ((backward > 0) - (backward < 0), -c.order);
    }
}

QByteArray feed(const QByteArray& items)
{
    // The prefix `x` is bound to a namespace made up for the test, so a channel is found only if
    // elements are matched by local name.
    return R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:x="urn:example"><channel><title>Bastovin</title>)"
        + items + "</channel></rss>";
}

QByteArray item(const QByteArray& version, const QByteArray& channel = {}, const QByteArray& link = "https://example.org/get")
{
    QByteArray text = "<item><title>Bastovin</title><version>" + version + "</version>";
    // Without a channel the element is left out altogether, not written empty.
    if (!channel.isEmpty())
        text += "<x:channel>" + channel + "</x:channel>";
    return text + "<link>" + link + "</link><pubDate>Mon, 01 Dec 2026 10:00:00 +0000</pubDate></item>";
}

TEST(AppcastFeed, ReadsItemsByLocalNameAndSkipsThoseWithoutVersion)
{
    // Four items go in and three come out: the second to last has only a short version string and
    // is dropped.
    const auto items = parseFeed(feed(item("2.0") + item("2.1 Beta 1", "beta")
        + "<item><shortVersionString>1.0</shortVersionString></item>"
        + "<item><version>3.0</version><shortVersionString>3</shortVersionString>"
          "<enclosure url=\"https://example.org/3.tar.gz\" length=\"1\"/></item>"));
    ASSERT_TRUE(items);
    ASSERT_EQ(items->size(), 3u);
    // With no short version string, the version serves as the display version too.
    EXPECT_EQ((*items)[0], (FeedItem { u"2.0"_s, u"2.0"_s, {}, QUrl(u"https://example.org/get"_s) }));
    EXPECT_EQ((*items)[1].channel, u"beta"_s);
    EXPECT_EQ((*items)[2].displayVersion, u"3"_s);
    // This item has no link, so its page comes from the enclosure's address.
    EXPECT_EQ((*items)[2].page, QUrl(u"https://example.org/3.tar.gz"_s));
}

TEST(AppcastFeed, MalformedDocumentsAreNoFeed)
{
    // In order: nothing, text that is not XML, XML with another root, a feed cut off inside its
    // closing channel tag, and tags that do not match.
    for (const QByteArray& document : { QByteArray(), QByteArray("not xml"), QByteArray("<html><body/></html>"),
             feed(item("2.0")).chopped(8), QByteArray("<rss><channel><item><version>2</item></channel></rss>") })
        EXPECT_FALSE(parseFeed(document)) << document.toStdString();
    // A well-formed feed without items is still a feed, so the result holds an empty list instead
    // of being empty itself.
    EXPECT_TRUE(parseFeed(feed({}))->empty());
}

TEST(AppcastFeed, OffersTheNewestItemOfTheAllowedChannels)
{
    // The nightly item has the highest version but its channel is in neither set below, so no case
    // may offer it.
    const std::vector<FeedItem> items = *parseFeed(feed(item("1.9") + item("2.0") + item("2.1 Beta 2", "beta")
        + item("2.2", "nightly")));
    // An empty set allows only the items that name no channel.
    const QSet<QString> stable;
    const QSet<QString> beta { u"beta"_s };
    struct Case {
        QString running;
        QSet<QString> allowed;
        std::optional<QString> offered;
    };
    const Case cases[] = {
        { u"1.0"_s, stable, u"2.0"_s },
        { u"1.0"_s, beta, u"2.1 Beta 2"_s },
        { u"2.0"_s, stable, std::nullopt }, // the same
        { u"2.0"_s, beta, u"2.1 Beta 2"_s },
        { u"2.1"_s, beta, std::nullopt }, // the release is after its betas
        { u"3.0"_s, beta, std::nullopt }, // older items only
    };
    for (const Case& c : cases) {
        // From 1.0 on stable, both 1.9 and 2.0 are newer and 2.0 wins. From 2.1 on beta, 2.1 Beta
        // 2 is older than what runs, so nothing is offered.
        const std::optional<FeedItem> found = newestUpdate(items, c.running, c.allowed);
        EXPECT_EQ(found ? std::optional<QString>(found->version) : std::nullopt, c.offered)
            << c.running.toStdString();
    }
}

// The scheme decides and not the host: a loopback address with a port passes over https. An https
// link without a host is refused, as is an empty one.
TEST(AppcastFeed, OnlyHttpsIsTrusted)
{
    EXPECT_TRUE(isTrustedUpdateUrl(QUrl(u"https://example.org/appcast.xml"_s)));
    EXPECT_TRUE(isTrustedUpdateUrl(QUrl(u"https://127.0.0.1:8443/appcast.xml"_s)));
    // Plain http is refused on this computer too: any local process can listen there.
    for (const char16_t* url : { u"http://127.0.0.1:8080/appcast.xml", u"http://[::1]/appcast.xml",
             u"http://localhost/appcast.xml", u"http://example.org/appcast.xml", u"file:///tmp/appcast.xml",
             u"ftp://example.org/x",
             u"javascript:alert(1)", u"https://", u"" })
        EXPECT_FALSE(isTrustedUpdateUrl(QUrl(QString::fromUtf16(url)))) << QString::fromUtf16(url).toStdString();
}

} // namespace
} // namespace bastovin::shell
