/*
 * Checks how exports are named, listed, labelled and run. The first tests are quick: they place
 * empty files in a temporary folder to see which free name is chosen, and compare the menu with a
 * fixed table. The later ones record a short clip, load it into a PlayerSheetModel and run real
 * exports, waiting on work(), which is set while a job runs and null once it has ended. Result,
 * error text and folder contents are read only after that.
 */
#include "library/ExportChoices.h"

#include "common/AwaitTask.h"
#include "common/MediaFixtures.h"
#include "common/MediaProbe.h"
#include "library/PlayerSheetModel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace bastovin;
using namespace bastovin::test;

namespace {

void touch(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

} // namespace

TEST(ExportChoices, NamesNeverReplaceAFile)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("Demo.mp4"));
    // The answer depends on what is on disk at the time of the call, so each touch() between two
    // calls can change it. Only the file name is compared, as the folder differs on every run.
    auto name = [&](const char* tag, const char* extension) {
        return QFileInfo(uniqueDestination(source, QString::fromUtf8(tag), QString::fromUtf8(extension))).fileName();
    };
    EXPECT_EQ(name("trimmed", "mp4"), QStringLiteral("Demo trimmed.mp4"));
    touch(dir.filePath(QStringLiteral("Demo trimmed.mp4")));
    // With the plain name and number 2 both taken, the first free one is 3.
    touch(dir.filePath(QStringLiteral("Demo trimmed 2.mp4")));
    EXPECT_EQ(name("trimmed", "mp4"), QStringLiteral("Demo trimmed 3.mp4"));

    touch(dir.filePath(QStringLiteral("Demo 2160p.mp4")));
    // The whole name has to match to be in the way: "Demo 2160p.mp4" blocks the tag "2160p", which
    // becomes number 2, but not "2160p HEVC".
    EXPECT_EQ(name("2160p HEVC", "mp4"), QStringLiteral("Demo 2160p HEVC.mp4"));
    EXPECT_EQ(name("2160p", "mp4"), QStringLiteral("Demo 2160p 2.mp4"));

    // Each round creates the file it was just given, so the next call has to move on by one.
    for (const char* expected : { "Demo export.gif", "Demo export 2.gif", "Demo export 3.gif" }) {
        const QString gif = name("export", "gif");
        EXPECT_EQ(gif, QString::fromUtf8(expected));
        touch(dir.filePath(gif));
    }

    // A link to nothing and a folder are in the way too.
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("gone.mp4")), dir.filePath(QStringLiteral("Demo small.mp4"))));
    // The link holds the plain name and the folder holds number 2, so 3 comes out only if both
    // count. QFile::exists() is false for a link whose target is gone, so that check alone would
    // miss the first.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Demo small 2.mp4")));
    EXPECT_EQ(name("small", "mp4"), QStringLiteral("Demo small 3.mp4"));
}

TEST(ExportChoices, TheMenuAndWhatEachEntryWrites)
{
    // The rows are in menu order, and the order matters: tests pick entries by index, such as 5
    // for "2160p HEVC" and 9 for the last GIF.
    const struct {
        const char* tag;
        const char* extension;
        const char* label;
    } expected[] = {
        { "trimmed", "mp4", "Trimming\u2026" },
        { "trimmed", "mp4", "Trimming\u2026" },
        { "1080p", "mp4", "Exporting 1080p\u2026" },
        { "1440p", "mp4", "Exporting 1440p\u2026" },
        { "2160p", "mp4", "Exporting 2160p\u2026" },
        { "2160p HEVC", "mp4", "Exporting 4K HEVC\u2026" },
        { "small", "mp4", "Compressing\u2026" },
        { "export", "gif", "Making GIF\u2026" },
        { "export", "gif", "Making GIF\u2026" },
        { "export", "gif", "Making GIF\u2026" },
    };
    // Stops the test on a different count, before the loop could index past the end of the shorter
    // list.
    ASSERT_EQ(exportChoices().size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const ExportChoice& choice = exportChoices()[i];
        EXPECT_EQ(choice.tag(), QString::fromUtf8(expected[i].tag)) << i;
        EXPECT_EQ(choice.extension(), QString::fromUtf8(expected[i].extension)) << i;
        EXPECT_EQ(choice.label(), QString::fromUtf8(expected[i].label)) << i;
    }
}

TEST(ExportChoices, ResolutionTitlesSayWhenTheyKeepOrEnlargeTheSize)
{
    const QString title = QStringLiteral("1080p \u00B7 Full HD");
    const QString original = title + QStringLiteral(" \u2014 original size");
    const QString upscaled = title + QStringLiteral(" \u2014 upscaled");
    // A source height of 0 gives the bare title. One pixel either way still counts as the original
    // size: for 1080, sources 1079 to 1081 do, 1078 is upscaled and 1082 gets the bare title.
    const struct {
        int source;
        int height;
        QString result;
    } cases[] = {
        { 0, 1080, title },
        { 1079, 1080, original },
        { 1080, 1080, original },
        { 1081, 1080, original },
        { 1078, 1080, upscaled },
        { 1082, 1080, title },
        { 1080, 1440, upscaled },
        { 2160, 1440, title },
        { 1079, 2160, upscaled },
        { 2160, 2160, original },
    };
    for (const auto& c : cases)
        EXPECT_EQ(resolutionLabel(title, c.height, c.source), c.result) << c.source << " " << c.height;
}

// Every entry of the menu, run for real on a recording of our own writer, writes a file with a
// picture, named with its tag. One test each: the 4K ones take a while on a loaded machine.
class EveryExportChoice : public ::testing::TestWithParam<int> { };

TEST_P(EveryExportChoice, WritesItsFileFromOurOwnRecording)
{
    const ExportChoice& choice = exportChoices().at(std::size_t(GetParam()));
    QTemporaryDir dir;
    const QString source = writeOwnRecording(dir.filePath(QStringLiteral("Demo.mp4")), 1);
    ASSERT_FALSE(source.isEmpty());
    PlayerSheetModel model(source, nullptr, {});
    // The duration has to be loaded before the selection is set and exported.
    test::await(model.loadMedia());
    ASSERT_GT(model.duration(), 0);
    model.setStartT(0.2);
    model.setEndT(0.5);

    model.startExport(choice);
    // Without this check, an export that never started would pass the wait below at once.
    ASSERT_TRUE(model.work());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.work(); }, 240'000));
    ASSERT_TRUE(model.errorText().isEmpty()) << model.errorText().toStdString();
    EXPECT_EQ(QFileInfo(model.result()).fileName(), QStringLiteral("Demo ") + choice.tag() + u'.' + choice.extension());
    EXPECT_FALSE(firstStream(model.result(), QStringLiteral("v")).isEmpty());
}

// Range leaves out its end, so ten entries give the indices 0 to 9, and an entry added to the menu
// gets its test without a change here.
INSTANTIATE_TEST_SUITE_P(Menu, EveryExportChoice, ::testing::Range(0, int(exportChoices().size())));

TEST(ExportChoices, CancellingARealExportLeavesNothing)
{
    QTemporaryDir dir;
    const QString source = writeOwnRecording(dir.filePath(QStringLiteral("Demo.mp4")), 3);
    ASSERT_FALSE(source.isEmpty());
    PlayerSheetModel model(source, nullptr, {});
    test::await(model.loadMedia());
    model.startExport(exportChoices()[5]); // 4K HEVC, the slowest
    // Cancelled while it writes: pictures encoded and the file begun.
    const auto written = [&] {
        for (const QFileInfo& file : QDir(dir.path()).entryInfoList(QDir::Files | QDir::Hidden))
            if (file.fileName() != QStringLiteral("Demo.mp4") && file.size() > 0)
                return true;
        return false;
    };
    // Also ends when the job does, so an export that finishes too early fails on the next line
    // with its message and not after the full time limit.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.work() || (model.work()->progress > 0 && written()); }, 240'000));
    ASSERT_TRUE(model.work()) << "the export ended before it could be cancelled";
    model.cancelExport();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.work(); }, 240'000));
    // A cancelled export reports neither a result nor an error.
    EXPECT_TRUE(model.result().isEmpty());
    EXPECT_TRUE(model.errorText().isEmpty());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList { QStringLiteral("Demo.mp4") });
}
