/*
 * Checks the settings store from memory to disk. Registered defaults and stored values are kept
 * apart: a typed read takes the stored value if its type fits and the default otherwise, and only
 * stored values reach the JSON file. Changes are signalled at once but written later, by the event
 * loop, by flush or when the store is destroyed. The tests build stores on a path in a temporary
 * folder and read the file back on their own to see what was written.
 */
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

// Gives an empty object when the file is missing or does not parse, so a number looked up in it
// reads as 0. That allows polling before the file exists.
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
    // Neither of the two folders in this path exists yet; the store has to create them when it
    // first writes.
    QString path = dir.filePath(QStringLiteral("config/Bastovin/settings.json"));
    const QJsonObject defaults { { QStringLiteral("flag"), true }, { QStringLiteral("rate"), 30 },
        { QStringLiteral("mbps"), 8.0 }, { QStringLiteral("codec"), QStringLiteral("h264") } };
};

} // namespace

TEST_F(SettingsStoreTest, DefaultsLiveInMemoryAndStoredValuesWin)
{
    SettingsStore store(path);
    // Attached before the defaults are registered, to show that registering them is silent.
    QSignalSpy spy(&store, &SettingsStore::anyChanged);
    store.registerDefaults(defaults);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_TRUE(store.boolValue(QStringLiteral("flag")));
    EXPECT_EQ(store.intValue(QStringLiteral("rate")), 30);
    EXPECT_EQ(store.doubleValue(QStringLiteral("mbps")), 8.0);
    EXPECT_EQ(store.stringValue(QStringLiteral("codec")), QStringLiteral("h264"));
    EXPECT_FALSE(store.hasStoredValue(QStringLiteral("flag")));
    EXPECT_TRUE(store.storedValue(QStringLiteral("flag")).isUndefined());
    // With nothing to write, flush succeeds and leaves no file behind.
    EXPECT_TRUE(store.flush());
    EXPECT_FALSE(QFile::exists(path)); // nothing was ever stored

    store.set(QStringLiteral("flag"), false);
    EXPECT_FALSE(store.boolValue(QStringLiteral("flag")));
    EXPECT_TRUE(store.hasStoredValue(QStringLiteral("flag")));
    store.remove(QStringLiteral("flag"));
    EXPECT_TRUE(store.boolValue(QStringLiteral("flag")));
    EXPECT_FALSE(store.hasStoredValue(QStringLiteral("flag")));
}

TEST_F(SettingsStoreTest, WrongTypesAndUnknownChoicesReadAsTheDefault)
{
    SettingsStore store(path);
    store.registerDefaults(defaults);
    // The store takes any JSON value for any key; a mismatch is only noticed by the typed read.
    store.set(QStringLiteral("flag"), 1); // a number where a boolean belongs
    store.set(QStringLiteral("rate"), QStringLiteral("60"));
    store.set(QStringLiteral("mbps"), true);
    store.set(QStringLiteral("codec"), 5);
    EXPECT_TRUE(store.boolValue(QStringLiteral("flag")));
    EXPECT_EQ(store.intValue(QStringLiteral("rate")), 30);
    EXPECT_EQ(store.doubleValue(QStringLiteral("mbps")), 8.0);
    EXPECT_EQ(store.stringValue(QStringLiteral("codec")), QStringLiteral("h264"));

    store.set(QStringLiteral("codec"), QStringLiteral("HEVC"));
    EXPECT_EQ(store.choice<VideoCodec>(QStringLiteral("codec")), VideoCodec::h264); // the registered default's
    // A key this store has no default for reads the settings table's.
    store.set(keys::webcamCorner, QStringLiteral("middle"));
    EXPECT_EQ(store.choice<WebcamCorner>(keys::webcamCorner), WebcamCorner::bottomRight);
    // Fractions are cut off, not rounded, and a number beyond the range of qint64, such as 1e300,
    // stops at its maximum.
    store.set(QStringLiteral("rate"), 60.7);
    EXPECT_EQ(store.intValue(QStringLiteral("rate")), 60);
    store.set(QStringLiteral("rate"), 1e300);
    EXPECT_EQ(store.intValue(QStringLiteral("rate")), std::numeric_limits<qint64>::max());
}

// The expected three are the first 60, the 30 that becomes a stored value, and the removal of the
// stored rate. Setting an equal 60.0 and removing a key that was never stored stay silent.
TEST_F(SettingsStoreTest, ChangesAreSignalledOncePerRealChange)
{
    SettingsStore store(path);
    store.registerDefaults(defaults);
    QSignalSpy changed(&store, &SettingsStore::changed);
    QSignalSpy any(&store, &SettingsStore::anyChanged);
    store.set(QStringLiteral("rate"), 60);
    store.set(QStringLiteral("rate"), 60.0); // equal: silent
    store.set(QStringLiteral("rate"), 30); // equal to the default but newly stored: a change
    store.remove(QStringLiteral("missing"));
    store.remove(QStringLiteral("rate"));
    ASSERT_EQ(changed.count(), 3);
    EXPECT_EQ(any.count(), 3);
    EXPECT_EQ(changed.at(0).at(0).toString(), QStringLiteral("rate"));

    // Numbers that JSON cannot hold are refused, also deep inside a value.
    EXPECT_FALSE(store.set(QStringLiteral("mbps"), std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(store.set(QStringLiteral("map"),
        QJsonObject { { QStringLiteral("a"), QJsonArray { 1, std::numeric_limits<double>::infinity() } } }));
    // Undefined is what storedValue returns for a key with nothing stored, so it cannot be a value
    // itself.
    EXPECT_FALSE(store.set(QStringLiteral("x"), QJsonValue(QJsonValue::Undefined)));
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(store.doubleValue(QStringLiteral("mbps")), 8.0);
}

TEST_F(SettingsStoreTest, ValuesKeepTheirTypesInTheFile)
{
    const QJsonObject map { { QStringLiteral("chromium"), QJsonArray { 0.1, 0.2, 0.5, 0.6 } } };
    // The length is given because the data begins with a zero byte, where a plain string would
    // end: three bytes and eight letters make 11. The literal is split so that the b of "bookmark"
    // is not read as another hex digit of \xFF.
    const QByteArray bytes("\x00\x01\xFF"
                           "bookmark",
        11);
    {
        SettingsStore store(path);
        store.registerDefaults(defaults);
        store.set(QStringLiteral("flag"), false);
        store.set(QStringLiteral("mbps"), 8.0);
        store.set(QStringLiteral("rate"), 60);
        store.set(QStringLiteral("text"), QStringLiteral("Recording"));
        store.set(QStringLiteral("map"), map);
        store.setData(QStringLiteral("bytes"), bytes);
        // Written when the store goes away, even without an event loop.
    }
    const QJsonObject file = readJson(path);
    EXPECT_TRUE(file.value(QLatin1String("flag")).isBool());
    // JSON has a single number type, so the integer 60 comes back as a double.
    EXPECT_TRUE(file.value(QLatin1String("rate")).isDouble());
    EXPECT_FALSE(file.contains(QLatin1String("codec"))); // defaults are never written

    SettingsStore reread(path);
    reread.registerDefaults(defaults);
    EXPECT_FALSE(reread.boolValue(QStringLiteral("flag")));
    EXPECT_EQ(reread.doubleValue(QStringLiteral("mbps")), 8.0);
    EXPECT_EQ(reread.intValue(QStringLiteral("rate")), 60);
    EXPECT_EQ(reread.stringValue(QStringLiteral("text")), QStringLiteral("Recording"));
    EXPECT_EQ(reread.objectValue(QStringLiteral("map")), map);
    EXPECT_EQ(reread.dataValue(QStringLiteral("bytes")), bytes);
    // Plain text is not mistaken for bytes: dataValue accepts only what setData has written.
    EXPECT_EQ(reread.dataValue(QStringLiteral("text")), std::nullopt);
}

TEST_F(SettingsStoreTest, AnUnreadableFileIsKeptAndEveryKeyReadsItsDefault)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    {
        // The inner block closes the file, so the broken text is on disk before the store reads
        // it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{\"flag\": false, trunc");
    }
    SettingsStore store(path);
    store.registerDefaults(defaults);
    EXPECT_TRUE(store.boolValue(QStringLiteral("flag")));
    EXPECT_FALSE(store.lastError().isEmpty());
    store.set(QStringLiteral("rate"), 60);
    EXPECT_TRUE(store.flush());
    // The broken file must survive the first write, since that write puts a new file at the
    // original path.
    QFile kept(path + QStringLiteral(".unreadable"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("{\"flag\": false, trunc"));
    EXPECT_EQ(readJson(path).value(QLatin1String("rate")).toInt(), 60);
}

// A failed flush must not lose the change: the value stays readable in memory and still counts as
// unwritten.
TEST_F(SettingsStoreTest, AFailedWriteIsReportedAndRetried)
{
    // A regular file where the settings folder belongs.
    QFile blocker(dir.filePath(QStringLiteral("config")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    SettingsStore store(path);
    store.set(QStringLiteral("rate"), 60);
    EXPECT_FALSE(store.flush());
    EXPECT_FALSE(store.lastError().isEmpty());
    EXPECT_EQ(store.intValue(QStringLiteral("rate")), 60);

    ASSERT_TRUE(QFile::remove(dir.filePath(QStringLiteral("config"))));
    // Nothing was set since the failure, so success here, with 60 in the file, shows that the
    // earlier change was still waiting.
    EXPECT_TRUE(store.flush());
    EXPECT_EQ(readJson(path).value(QLatin1String("rate")).toInt(), 60);
}

TEST_F(SettingsStoreTest, WritesReachTheFileShortlyAfterAChange)
{
    SettingsStore store(path);
    store.set(QStringLiteral("rate"), 45);
    // No event loop has run since the change, so the delayed write cannot have happened yet.
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return readJson(path).value(QLatin1String("rate")).toInt() == 45; }, 30000));
}
