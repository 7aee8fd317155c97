#include "player/PlayerSheetModel.h"

#include "common/AwaitTask.h"
#include "common/FolderCalls.h"
#include "common/MediaFixtures.h"
#include "exports/ExportError.h"
#include "exports/ExportFile.h"
#include "model/Formatting.h"
#include "player/PlayerTexts.h"
#include "player/TrimRules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPromise>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotimer.h>

using namespace bastovin;
using namespace bastovin::test;
using media::TimeRange;

namespace {

// Three minutes, an upper bound and not a delay: a wait returns as soon as its condition holds, so
// the full time is spent when a test is failing anyway.
constexpr int kLimitMs = 180'000;

// An export that runs until the test ends it, then ends as the test says (or as a stop asks).
struct FakeExports {
    // Travels through the promise as an int: Succeed is 0 and Fail is 1, which is why a test may
    // also answer a gate with a plain 0.
    enum class Outcome { Succeed, Fail };
    struct Call {
        ExportChoice choice;
        TimeRange range;
        QString dest;
        std::stop_token stop;
        std::function<void(double)> progress;
        // Shared because a QPromise can't be copied, while both this record and the waiting
        // coroutine need it, and tests copy whole records.
        std::shared_ptr<QPromise<int>> gate;
    };
    // In order of starting. A later start may move the elements, so a test that needs a record for
    // longer copies it.
    std::vector<Call> calls;

    // The export's file is made off the main thread first: the export starts a little later.
    bool started(std::size_t count)
    {
        // Waits for at least `count` calls, then insists on exactly that many: with two calls
        // recorded, started(1) is false even though its wait succeeded.
        return QTest::qWaitFor([&] { return calls.size() >= count; }, kLimitMs) && calls.size() == count;
    }

    // Ends one parked export; at() throws if that call was never recorded. The coroutine goes on
    // from the event loop, so callers wait for the effect afterwards.
    void finish(std::size_t index, Outcome outcome)
    {
        // The result goes in before finish(), because a finished promise accepts no more results.
        calls.at(index).gate->addResult(int(outcome));
        calls.at(index).gate->finish();
    }

    // The parameters are taken by value: the coroutine outlives the call that starts it, so
    // references to the runner's arguments would dangle after the first suspension.
    static QCoro::Task<> run(
        std::shared_ptr<QPromise<int>> gate, std::stop_token stop, QString dest, std::optional<ExportFile> written)
    {
        const int outcome = co_await gate->future();
        // The stop is looked at before the outcome, so an export that was cancelled and then
        // finished with Succeed still ends as cancelled.
        if (stop.stop_requested()) {
            // Like the real exports: only the file it wrote, while its name still holds it.
            if (written)
                written->remove();
            throw ExportCancelled();
        }
        if (outcome == int(Outcome::Fail))
            throw ExportError::failed(QStringLiteral("The disk is full."));
        // Opening for writing empties the file, so "done" replaces "partial" and the contents tell
        // a completed export from one still running.
        QFile file(dest);
        if (file.open(QIODevice::WriteOnly))
            file.write("done");
    }

    // The returned function keeps a pointer to this object, which therefore has to outlive the
    // models that were given it.
    ExportRunner runner()
    {
        return [this](ExportChoice choice, QString, TimeRange range, ExportFile dest, std::stop_token stop,
                   std::function<void(double)> progress) {
            auto gate = std::make_shared<QPromise<int>>();
            gate->start();
            // Like the real exports, the file is there while it is being written.
            QFile file(dest.path());
            // Writes into the empty file the model already made, without replacing it, so `dest`
            // still stands for the same file when a stopped export removes it.
            if (file.open(QIODevice::WriteOnly))
                file.write("partial");
            // Recorded before the coroutine starts, so the gate can be reached by index as soon as
            // started() sees the call.
            calls.push_back({ choice, range, dest.path(), stop, progress, gate });
            return run(gate, stop, dest.path(), dest);
        };
    }
};

// Gives a braced list its type: a lambda can't deduce a return type from bare braces, but it can
// from this call.
PlayerMedia described(PlayerMedia media)
{
    return media;
}

// Keeps the event loop running between checks, without which a finished export would never get
// back to the model.
bool waitFor(const std::function<bool()>& condition)
{
    return QTest::qWaitFor(condition, kLimitMs);
}

// A height of 0 accepts the first choice of the kind; otherwise both must match, as in Resolution
// with 1440. A choice that doesn't exist throws instead of falling back to another.
const ExportChoice& choiceOf(ExportKind kind, int height = 0)
{
    for (const ExportChoice& choice : exportChoices()) {
        if (choice.kind == kind && (height == 0 || choice.height == height))
            return choice;
    }
    throw std::logic_error("no such choice");
}

// Members are destroyed in reverse order: the model goes first, while the events its handler
// writes to, the exporter it calls and the folder still exist.
struct ModelFixture : ::testing::Test {
    QTemporaryDir dir;
    QString source = dir.filePath(QStringLiteral("Demo.mp4"));
    FakeExports exports;
    std::vector<std::string> events;
    std::unique_ptr<PlayerSheetModel> model;

    void SetUp() override
    {
        // Left empty, since the description below is scripted and nothing in these tests reads the
        // recording's contents.
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        PlayerSheetModel::Environment environment;
        environment.describe = [](const QString&) { return described({ 10, 1080, QStringLiteral("00:10"), {}, {}, {} }); };
        environment.thumbnails = [](const QString&, double, std::stop_token) {
            return QtFuture::makeReadyFuture(QList<QImage>());
        };
        environment.exporter = exports.runner();
        // A plain lambda that hands over to a member coroutine: were the lambda itself the
        // coroutine, its captures would be gone once the lambda object was.
        environment.reloadLibrary = [this]() -> QCoro::Task<> { return reload(); };
        // No player is attached, so the playhead stays at 0.
        model = std::make_unique<PlayerSheetModel>(source, nullptr, environment);
        // Notes the moment work becomes empty, not its progress changes, so the log shows where
        // the end of an export falls relative to the reload.
        QObject::connect(model.get(), &PlayerSheetModel::workChanged, [this] {
            if (!model->work())
                events.push_back("work cleared");
        });
        // Loaded before a test begins, because the selection and the exports depend on the
        // duration.
        test::await(model->loadMedia());
        ASSERT_DOUBLE_EQ(model->duration(), 10);
    }

    // The 20 ms pause between the two entries exposes a model that doesn't wait for the reload:
    // "work cleared" would then land between them.
    QCoro::Task<> reload()
    {
        events.push_back("reload began");
        QTimer timer;
        timer.start(std::chrono::milliseconds(20));
        co_await timer;
        events.push_back("reload ended");
    }
};

} // namespace

TEST_F(ModelFixture, ASavedExportShowsItsFileOnlyOnceTheLibraryHasItWithItsTag)
{
    model->setStartT(2);
    model->setEndT(4);
    model->startExport(choiceOf(ExportKind::FastTrim));
    // Work is set as soon as startExport() returns, before the exporter has been called, so the
    // menu is already off while the file is being made.
    ASSERT_TRUE(model->work());
    EXPECT_EQ(model->work()->label, QStringLiteral("Trimming\u2026"));
    EXPECT_FALSE(model->canExport());
    ASSERT_TRUE(exports.started(1));
    EXPECT_EQ(exports.calls[0].dest, dir.filePath(QStringLiteral("Demo trimmed.mp4")));
    // The second argument is a length, not an end: a selection from 2 to 4 is a start of 2 and a
    // length of 2.
    EXPECT_EQ(exports.calls[0].range, TimeRange::fromSeconds(2, 2));

    // A second start while one runs does nothing.
    model->startExport(choiceOf(ExportKind::Gif));
    // The second recorded call, checked further down, being the next trim shows as well that no
    // GIF was started here.
    EXPECT_EQ(model->work()->label, QStringLiteral("Trimming\u2026"));

    exports.calls[0].progress(0.5);
    ASSERT_TRUE(waitFor([&] { return model->work() && model->work()->progress == 0.5; }));

    exports.finish(0, FakeExports::Outcome::Succeed);
    ASSERT_TRUE(waitFor([&] { return !model->work(); }));
    EXPECT_EQ(model->result(), exports.calls[0].dest);
    EXPECT_TRUE(model->errorText().isEmpty());
    // The work is cleared last, so the result appears when the library already knows the file.
    EXPECT_EQ(events, (std::vector<std::string> { "reload began", "reload ended", "work cleared" }));
    EXPECT_TRUE(QFileInfo::exists(exports.calls[0].dest));
    EXPECT_TRUE(model->canExport());

    // The next trim, fast or precise, takes the next number.
    model->startExport(choiceOf(ExportKind::PreciseTrim));
    ASSERT_TRUE(exports.started(2));
    EXPECT_EQ(exports.calls[1].dest, dir.filePath(QStringLiteral("Demo trimmed 2.mp4")));
    EXPECT_TRUE(model->result().isEmpty()) << "a new export clears the last result";
    // Let run to its end, so no export is still parked when the fixture is taken down.
    exports.finish(1, FakeExports::Outcome::Succeed);
    ASSERT_TRUE(waitFor([&] { return !model->work(); }));
}

TEST_F(ModelFixture, AFailedExportSaysWhyAndTheMenuComesBack)
{
    model->startExport(choiceOf(ExportKind::Small));
    ASSERT_TRUE(exports.started(1));
    exports.finish(0, FakeExports::Outcome::Fail);
    ASSERT_TRUE(waitFor([&] { return !model->work(); }));
    EXPECT_EQ(model->errorText(), QStringLiteral("The disk is full."));
    EXPECT_TRUE(model->result().isEmpty());
    EXPECT_TRUE(model->canExport());
    // A failed export made nothing new to list, so the library isn't reloaded.
    EXPECT_EQ(std::count(events.begin(), events.end(), "reload began"), 0);
}

TEST_F(ModelFixture, CancelLeavesNothingAndALateReportDoesNotBringTheBarBack)
{
    model->startExport(choiceOf(ExportKind::Gif, 0));
    ASSERT_TRUE(exports.started(1));
    EXPECT_EQ(exports.calls[0].dest, dir.filePath(QStringLiteral("Demo export.gif")));
    model->cancelExport();
    // The stop is requested at once, but the work is cleared when the job itself has ended, which
    // is why the gate still has to be finished.
    EXPECT_TRUE(exports.calls[0].stop.stop_requested());
    exports.finish(0, FakeExports::Outcome::Succeed);
    ASSERT_TRUE(waitFor([&] { return !model->work(); }));
    EXPECT_FALSE(QFileInfo::exists(exports.calls[0].dest));
    // A cancelled export ends with an exception too, yet it isn't reported as a failure.
    EXPECT_TRUE(model->errorText().isEmpty());
    EXPECT_TRUE(model->result().isEmpty());

    exports.calls[0].progress(0.9);
    // Passes of the event loop give a posted report the chance to arrive, so that its absence
    // means it was ignored and not still on its way.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(model->work());
}

TEST_F(ModelFixture, AReportOfAnEarlierExportIsIgnoredByTheNextOne)
{
    model->startExport(choiceOf(ExportKind::Resolution, 1080));
    ASSERT_TRUE(exports.started(1));
    model->cancelExport();
    exports.finish(0, FakeExports::Outcome::Succeed);
    ASSERT_TRUE(waitFor([&] { return !model->work(); }));

    model->startExport(choiceOf(ExportKind::Resolution, 1440));
    ASSERT_TRUE(exports.started(2));
    EXPECT_EQ(model->work()->label, QStringLiteral("Exporting 1440p\u2026"));
    // The stale report goes first here, where the good one would cover it up if it were taken.
    exports.calls[0].progress(0.8);
    exports.calls[1].progress(0.25);
    ASSERT_TRUE(waitFor([&] { return model->work() && model->work()->progress == 0.25; }));
    // Sent again after the good one: if taken now, the bar would jump from 0.25 to 0.8.
    exports.calls[0].progress(0.8);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    ASSERT_TRUE(model->work());
    EXPECT_EQ(model->work()->progress, 0.25);
    exports.finish(1, FakeExports::Outcome::Succeed);
    ASSERT_TRUE(waitFor([&] { return !model->work(); }));
}

TEST_F(ModelFixture, ASelectionShorterThanTheMinimumExportsTheMinimum)
{
    model->setStartT(3);
    model->setEndT(3);
    model->startExport(choiceOf(ExportKind::Hevc4K));
    ASSERT_TRUE(exports.started(1));
    // Start and end are both 3, a length of 0, which is raised to the minimum of 0.3: the export
    // covers 3 to 3.3.
    EXPECT_EQ(exports.calls[0].range, TimeRange::fromSeconds(3, 0.3));
    EXPECT_EQ(exports.calls[0].dest, dir.filePath(QStringLiteral("Demo 2160p HEVC.mp4")));
    model->cancelExport();
    exports.finish(0, FakeExports::Outcome::Succeed);
    ASSERT_TRUE(waitFor([&] { return !model->work(); }));
}

TEST_F(ModelFixture, ClosingTheSheetMidExportStopsItAndLeavesNothing)
{
    model->startExport(choiceOf(ExportKind::Resolution, 2160));
    ASSERT_TRUE(exports.started(1));
    // A copy, because the test goes on to use the gate, the stop token and the path after the
    // model is gone.
    const FakeExports::Call call = exports.calls.at(0);
    EXPECT_TRUE(QFileInfo::exists(call.dest));
    model->disappear();
    EXPECT_TRUE(call.stop.stop_requested());
    // With the model destroyed while the export is parked, the clean-up has to work from what the
    // coroutine holds itself.
    model.reset();
    call.gate->addResult(0);
    call.gate->finish();
    // No model is left to ask, so the file's disappearance is the sign that the job has ended.
    ASSERT_TRUE(waitFor([&] { return !QFileInfo::exists(call.dest); }));
}

// Closing the sheet stops its export, whose work lets go of its file at once; the job itself
// ends later. Reopened meanwhile, the same export takes the freed name again: the first job's
// late clean-up must not remove that newer file, which is not the one it made.
TEST_F(ModelFixture, AClosedSheetsLateCleanUpLeavesTheNextExportOfTheSameNameAlone)
{
    model->startExport(choiceOf(ExportKind::Resolution, 1080));
    ASSERT_TRUE(exports.started(1));
    const FakeExports::Call first = exports.calls.at(0);
    model->disappear();
    ASSERT_TRUE(first.stop.stop_requested());
    ASSERT_TRUE(QFile::remove(first.dest)); // what the stopped export does with its file

    // reloadLibrary stays unset here, and the saved export still gets its result.
    PlayerSheetModel::Environment environment;
    environment.describe = [](const QString&) { return described({ 10, 1080, QStringLiteral("00:10"), {}, {}, {} }); };
    environment.thumbnails = [](const QString&, double, std::stop_token) {
        return QtFuture::makeReadyFuture(QList<QImage>());
    };
    // The same recorder serves both sheets, so the reopened sheet's export is call 1 beside the
    // first sheet's call 0.
    environment.exporter = exports.runner();
    PlayerSheetModel reopened(source, nullptr, environment);
    test::await(reopened.loadMedia());
    reopened.startExport(choiceOf(ExportKind::Resolution, 1080));
    ASSERT_TRUE(exports.started(2));
    EXPECT_EQ(exports.calls[1].dest, first.dest);
    exports.finish(1, FakeExports::Outcome::Succeed);
    ASSERT_TRUE(waitFor([&] { return !reopened.work(); }));
    ASSERT_EQ(reopened.result(), first.dest);

    // The first job ends now (as if it got to its end just before the stop).
    exports.finish(0, FakeExports::Outcome::Succeed);
    ASSERT_TRUE(waitFor([&] { return !model->work(); }));
    QFile saved(first.dest);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The contents show whose file it is: had the late job removed it, the open above would have
    // failed.
    EXPECT_EQ(saved.readAll(), QByteArray("done"));
}

// Each export's file is made exclusively: a name that is taken, by a file, a folder or even a
// link to nothing, is passed over; removing the file later leaves alone whatever took its name.
TEST(ExportFile, MadeOnceAndRemovedOnlyWhileItIsTheSameFile)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("Demo.mp4"));
    // QFileInfo::exists() follows links and reports this one as missing, so a plain check for
    // existence would call the name free.
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("nowhere")), dir.filePath(QStringLiteral("Demo trimmed.mp4"))));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Demo trimmed 2.mp4")));
    const std::optional<ExportFile> made = createUniqueDestination(source, QStringLiteral("trimmed"), QStringLiteral("mp4"));
    ASSERT_TRUE(made);
    // The link holds the plain name and the folder holds number 2, so the first free number is 3.
    EXPECT_EQ(made->path(), dir.filePath(QStringLiteral("Demo trimmed 3.mp4")));
    EXPECT_EQ(QFileInfo(made->path()).size(), 0);
    EXPECT_FALSE(ExportFile::create(made->path()));

    // Replaced under the same name: the new file stays.
    ASSERT_TRUE(QFile::remove(made->path()));
    QFile other(made->path());
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("someone else's");
    other.close();
    // The path matches but the file isn't the one that was made: remove() reports false and
    // touches nothing.
    EXPECT_FALSE(made->remove());
    EXPECT_TRUE(QFileInfo::exists(made->path()));
    // Takes hold of whatever file has the name now, so this handle may remove what the earlier one
    // had to leave.
    const std::optional<ExportFile> same = ExportFile::existing(made->path());
    ASSERT_TRUE(same);
    EXPECT_TRUE(same->remove());
    EXPECT_FALSE(QFileInfo::exists(made->path()));
    // Asks about the link itself, since exists() would answer for the target that isn't there.
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("Demo trimmed.mp4"))).isSymLink());
}

TEST_F(ModelFixture, TheTrimButtonsKeepTheMinimumAndResetTakesTheWholeRecording)
{
    // The playhead is the player's; with none it stays at 0.
    model->setEndAtPlayhead();
    // An end at playhead 0 would leave an empty selection from 0 to 0, so the end is pushed out to
    // the minimum length.
    EXPECT_DOUBLE_EQ(model->endT(), trim::kMinimumSelection);
    // Moved away from 0 first, so the 0 read afterwards comes from the playhead and isn't the
    // initial value.
    model->setStartT(5);
    model->setStartAtPlayhead();
    EXPECT_DOUBLE_EQ(model->startT(), 0);
    model->resetSelection();
    EXPECT_DOUBLE_EQ(model->startT(), 0);
    EXPECT_DOUBLE_EQ(model->endT(), 10);
}

TEST(PlayerMedia, TheInfoLineOfARecording)
{
    QTemporaryDir dir;
    const QString path = makeSource(dir.filePath(QStringLiteral("clip.mp4")), {});
    ASSERT_FALSE(path.isEmpty());
    const PlayerMedia media = describePlayerMedia(path);
    // The size is read from the file, because the encoder decides how many bytes it writes.
    EXPECT_EQ(media.info,
        QStringLiteral("00:03 \u00B7 320 \u00D7 180 \u00B7 ") + formatByteCount(QFileInfo(path).size()));
    EXPECT_EQ(media.sourceHeight, 180);
    EXPECT_NEAR(media.duration, 3, 0.05);

    // Sound alone: no picture size.
    const QString sound = dir.filePath(QStringLiteral("sound.m4a"));
    ASSERT_TRUE(ffmpeg({ QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
        QStringLiteral("sine=f=440:d=2:sample_rate=48000"), QStringLiteral("-c:a"), QStringLiteral("aac"), sound }));
    const PlayerMedia audio = describePlayerMedia(sound);
    // A height of 0 stands for no picture, and the info line then goes straight from length to
    // size.
    EXPECT_EQ(audio.sourceHeight, 0);
    EXPECT_EQ(audio.info, QStringLiteral("00:02 \u00B7 ") + formatByteCount(QFileInfo(sound).size()));
}

TEST(PlayerMedia, AWholeExportOfAFileWhosePictureStartsLateKeepsItsTail)
{
    // A file from elsewhere whose picture begins 2 s into its time line and lasts 3 s.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("late.mp4"));
    // The offset shifts the timestamps without adding picture: frames run from 2 s to 5 s in the
    // file.
    ASSERT_TRUE(ffmpeg({ QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
        QStringLiteral("testsrc2=size=160x90:rate=30:duration=3"), QStringLiteral("-c:v"), QStringLiteral("libx264"),
        QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-output_ts_offset"), QStringLiteral("2"),
        path }));
    FakeExports exports;
    // `describe` is left unset, so the real description of the file supplies the late start.
    PlayerSheetModel::Environment environment;
    environment.thumbnails = [](const QString&, double, std::stop_token) {
        return QtFuture::makeReadyFuture(QList<QImage>());
    };
    environment.exporter = exports.runner();
    environment.reloadLibrary = []() -> QCoro::Task<> { co_return; };
    PlayerSheetModel model(path, nullptr, environment);
    test::await(model.loadMedia());
    // Counts the picture's 3 s, not the 5 s at which it ends; the selection is measured from the
    // picture's start.
    EXPECT_NEAR(model.duration(), 3, 0.05);
    EXPECT_DOUBLE_EQ(model.startT(), 0);
    EXPECT_DOUBLE_EQ(model.endT(), model.duration());

    model.startExport(choiceOf(ExportKind::PreciseTrim));
    // The export's file is made off this thread before the export is handed its range.
    ASSERT_TRUE(waitFor([&] { return !exports.calls.empty(); }));
    ASSERT_EQ(exports.calls.size(), 1u);
    const TimeRange range = exports.calls[0].range;
    // The export gets times of the file: 0 + 2 = 2 and 3 + 2 = 5. Passed on unshifted, 0 to 3
    // would hold just the first second of picture and lose the rest.
    EXPECT_NEAR(range.startSeconds(), 2, 0.05);
    EXPECT_NEAR(range.endSeconds(), 5, 0.05);
    model.cancelExport();
    exports.finish(0, FakeExports::Outcome::Succeed);
    ASSERT_TRUE(waitFor([&] { return !model.work(); }));
}

TEST(PlayerMedia, AFileThatIsNoRecordingGivesNothingAndCannotBeExported)
{
    QTemporaryDir dir;
    const QString garbage = dir.filePath(QStringLiteral("garbage.mp4"));
    QFile file(garbage);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    file.close();
    int thumbnailLoads = 0;
    PlayerSheetModel::Environment environment;
    environment.thumbnails = [&](const QString&, double, std::stop_token) {
        ++thumbnailLoads;
        return QtFuture::makeReadyFuture(QList<QImage>());
    };
    PlayerSheetModel model(garbage, nullptr, environment);
    test::await(model.loadMedia());
    EXPECT_EQ(model.info(), QString());
    EXPECT_EQ(model.duration(), 0);
    // Without a description, thumbnails aren't even asked for.
    EXPECT_EQ(thumbnailLoads, 0);
    EXPECT_TRUE(model.thumbs().isEmpty());
    EXPECT_FALSE(model.canExport());
    // Starting is refused by the model itself, not merely by a disabled menu.
    model.startExport(exportChoices()[0]);
    EXPECT_FALSE(model.work());
}

// The recording's folder may stop answering (a network folder): the sheet reads the file off the
// main thread, and one whose folder does not answer in time shows why instead of waiting.
TEST(PlayerMedia, TheRecordingIsReadOffTheMainThreadAndAFolderThatDoesNotAnswerSaysSo)
{
    QTemporaryDir dir;
    const QString path = makeSource(dir.filePath(QStringLiteral("clip.mp4")), {});
    ASSERT_FALSE(path.isEmpty());
    ThreadLog threads;
    FolderHold hold;
    PlayerSheetModel::Environment environment;
    environment.describe = [&](const QString& file) {
        // Noted before the hold, so a read that gets stuck there is counted too.
        threads.note();
        hold.pass();
        return describePlayerMedia(file);
    };
    environment.thumbnails = [](const QString&, double, std::stop_token) {
        return QtFuture::makeReadyFuture(QList<QImage>());
    };
    {
        PlayerSheetModel model(path, nullptr, environment);
        test::await(model.loadMedia());
        EXPECT_GT(model.duration(), 0);
        EXPECT_TRUE(model.playbackError().isEmpty()) << model.playbackError().toStdString();
    }

    hold.hold();
    // Declared before the second model, so it runs after that model is gone, also when an
    // assertion returns early. The held read must leave the pool before `threads` and `hold`,
    // which it refers to, are destroyed.
    const auto release = qScopeGuard([&] {
        hold.release();
        folderPool()->waitForDone();
    });
    environment.folderAnswerLimit = std::chrono::milliseconds(200);
    PlayerSheetModel model(path, nullptr, environment);
    test::await(model.loadMedia());
    EXPECT_EQ(model.duration(), 0);
    EXPECT_EQ(model.playbackError(), QString::fromUtf16(playerTexts::folderNotAnswering));
    EXPECT_FALSE(model.canExport());

    // One read for each of the two models, the unanswered one included.
    EXPECT_EQ(threads.count(), 2u);
    EXPECT_EQ(threads.onMainThread(), 0u);
}

TEST(PlayerMedia, FourteenPicturesInTimeOrderSkippingThoseThatFail)
{
    std::vector<double> asked;
    // Fails on the third and ninth request, and otherwise paints the request's number into the red
    // channel so that the order can be read back.
    auto picture = [&](double at) -> std::optional<QImage> {
        asked.push_back(at);
        if (asked.size() == 3 || asked.size() == 9)
            return std::nullopt;
        QImage image(24, 14, QImage::Format_RGB32);
        image.fill(QColor(int(asked.size()), 0, 0));
        return image;
    };
    const QList<QImage> pictures = collectThumbnails(14, picture, {});
    ASSERT_EQ(asked.size(), 14u);
    // Each picture is taken from the middle of its slice: 14 s in 14 slices of 1 s gives 0.5, 1.5
    // and so on up to 13.5.
    EXPECT_DOUBLE_EQ(asked.front(), 0.5);
    EXPECT_DOUBLE_EQ(asked.back(), 13.5);
    ASSERT_EQ(pictures.size(), 12);
    std::vector<int> order;
    for (const QImage& image : pictures)
        order.push_back(image.pixelColor(0, 0).red());
    // The failures, 3 and 9, leave no gap or blank picture; the rest close up in time order, 12 in
    // all.
    EXPECT_EQ(order, (std::vector<int> { 1, 2, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14 }));

    QTemporaryDir dir;
    const QString path = makeSource(dir.filePath(QStringLiteral("clip.mp4")), {});
    ASSERT_FALSE(path.isEmpty());
    const QList<QImage> real = timelineThumbnails(path, 3, {});
    // The real reader delivers the full number even for a clip of 3 s, where the slices are about
    // 0.21 s long.
    ASSERT_EQ(real.size(), kTimelineThumbnails);
    EXPECT_LE(real[0].width(), kTimelineThumbnailBox.width());
    EXPECT_LE(real[0].height(), kTimelineThumbnailBox.height());
}
