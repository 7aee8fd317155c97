#include "model/SettingsStore.h"

#include "model/RecordingChoices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <limits>

using namespace bastovin;

namespace {

QJsonObject readJson(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

class SettingsStoreTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path = dir.filePath("config/Bastovin/settings.json");
    const QJsonObject defaults { { "flag", true }, { "rate", 30 }, { "mbps", 8.0 }, { "codec", "h264" } };
};

} // namespace

TEST_F(SettingsStoreTest, DefaultsLiveInMemoryAndStoredValuesWin)
{
    SettingsStore store(path);
    QSignalSpy spy(&store, &SettingsStore::anyChanged);
    store.registerDefaults(defaults);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_TRUE(store.boolValue("flag"));
    EXPECT_EQ(store.intValue("rate"), 30);
    EXPECT_EQ(store.doubleValue("mbps"), 8.0);
    EXPECT_EQ(store.stringValue("codec"), QStringLiteral("h264"));
    EXPECT_FALSE(store.hasStoredValue("flag"));
    EXPECT_TRUE(store.storedValue("flag").isUndefined());
    EXPECT_TRUE(store.flush());
    EXPECT_FALSE(QFile::exists(path)); // nothing was ever stored

    store.set("flag", false);
    EXPECT_FALSE(store.boolValue("flag"));
    EXPECT_TRUE(store.hasStoredValue("flag"));
    store.remove("flag");
    EXPECT_TRUE(store.boolValue("flag"));
    EXPECT_FALSE(store.hasStoredValue("flag"));
}

TEST_F(SettingsStoreTest, WrongTypesAndUnknownChoicesReadAsTheDefault)
{
    SettingsStore store(path);
    store.registerDefaults(defaults);
    store.set("flag", 1); // a number where a boolean belongs
    store.set("rate", "60");
    store.set("mbps", true);
    store.set("codec", 5);
    EXPECT_TRUE(store.boolValue("flag"));
    EXPECT_EQ(store.intValue("rate"), 30);
    EXPECT_EQ(store.doubleValue("mbps"), 8.0);
    EXPECT_EQ(store.stringValue("codec"), QStringLiteral("h264"));

    store.set("codec", "HEVC");
    EXPECT_EQ(store.choice("codec", VideoCodec::hevc), VideoCodec::h264); // the registered default's choice
    EXPECT_EQ(store.choice("unregistered", VideoCodec::hevc), VideoCodec::hevc);
    store.set("rate", 60.7);
    EXPECT_EQ(store.intValue("rate"), 60);
    store.set("rate", 1e300);
    EXPECT_EQ(store.intValue("rate"), std::numeric_limits<qint64>::max());
}

TEST_F(SettingsStoreTest, ChangesAreSignalledOncePerRealChange)
{
    SettingsStore store(path);
    store.registerDefaults(defaults);
    QSignalSpy changed(&store, &SettingsStore::changed);
    QSignalSpy any(&store, &SettingsStore::anyChanged);
    store.set("rate", 60);
    store.set("rate", 60.0); // equal: silent
    store.set("rate", 30); // equal to the default but newly stored: a change
    store.remove("missing");
    store.remove("rate");
    ASSERT_EQ(changed.count(), 3);
    EXPECT_EQ(any.count(), 3);
    EXPECT_EQ(changed.at(0).at(0).toString(), QStringLiteral("rate"));

    // Numbers that JSON cannot hold are refused, also deep inside a value.
    EXPECT_FALSE(store.set("mbps", std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(
        store.set("map", QJsonObject { { "a", QJsonArray { 1, std::numeric_limits<double>::infinity() } } }));
    EXPECT_FALSE(store.set("x", QJsonValue(QJsonValue::Undefined)));
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(store.doubleValue("mbps"), 8.0);
}

TEST_F(SettingsStoreTest, ValuesKeepTheirTypesInTheFile)
{
    const QJsonObject map { { "chromium", QJsonArray { 0.1, 0.2, 0.5, 0.6 } } };
    const QByteArray bytes("\x00\x01\xFF"
                           "bookmark",
        11);
    {
        SettingsStore store(path);
        store.registerDefaults(defaults);
        store.set("flag", false);
        store.set("mbps", 8.0);
        store.set("rate", 60);
        store.set("text", "Recording");
        store.set("map", map);
        store.setData("bytes", bytes);
        // Written when the store goes away, even without an event loop.
    }
    const QJsonObject file = readJson(path);
    EXPECT_TRUE(file.value("flag").isBool());
    EXPECT_TRUE(file.value("rate").isDouble());
    EXPECT_FALSE(file.contains("codec")); // defaults are never written

    SettingsStore reread(path);
    reread.registerDefaults(defaults);
    EXPECT_FALSE(reread.boolValue("flag"));
    EXPECT_EQ(reread.doubleValue("mbps"), 8.0);
    EXPECT_EQ(reread.intValue("rate"), 60);
    EXPECT_EQ(reread.stringValue("text"), QStringLiteral("Recording"));
    EXPECT_EQ(reread.objectValue("map"), map);
    EXPECT_EQ(reread.dataValue("bytes"), bytes);
    EXPECT_EQ(reread.dataValue("text"), std::nullopt);
}

TEST_F(SettingsStoreTest, AnUnreadableFileIsKeptAndEveryKeyReadsItsDefault)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{\"flag\": false, trunc");
    }
    SettingsStore store(path);
    store.registerDefaults(defaults);
    EXPECT_TRUE(store.boolValue("flag"));
    EXPECT_FALSE(store.lastError().isEmpty());
    store.set("rate", 60);
    EXPECT_TRUE(store.flush());
    QFile kept(path + ".unreadable");
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("{\"flag\": false, trunc"));
    EXPECT_EQ(readJson(path).value("rate").toInt(), 60);
}

TEST_F(SettingsStoreTest, AFailedWriteIsReportedAndRetried)
{
    // A regular file where the settings folder belongs.
    QFile blocker(dir.filePath("config"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    SettingsStore store(path);
    store.set("rate", 60);
    EXPECT_FALSE(store.flush());
    EXPECT_FALSE(store.lastError().isEmpty());
    EXPECT_EQ(store.intValue("rate"), 60);

    ASSERT_TRUE(QFile::remove(dir.filePath("config")));
    EXPECT_TRUE(store.flush());
    EXPECT_EQ(readJson(path).value("rate").toInt(), 60);
}

TEST_F(SettingsStoreTest, WritesReachTheFileShortlyAfterAChange)
{
    SettingsStore store(path);
    store.set("rate", 45);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(QTest::qWaitFor([&] { return readJson(path).value("rate").toInt() == 45; }, 5000));
}
