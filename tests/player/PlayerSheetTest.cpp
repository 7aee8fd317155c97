#include "player/PlayerSheet.h"

#include "common/AwaitTask.h"
#include "common/MediaFixtures.h"
#include "common/MediaProbe.h"
#include "common/Watchdog.h"
#include "exports/ExportError.h"
#include "platform/media/MediaInfo.h"
#include "player/ExportBar.h"
#include "player/MediaVideoPlayer.h"
#include "player/TrimTimeline.h"
#include "player/VideoSurface.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QMouseEvent>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QLabel>
#include <QMenu>
#include <QPromise>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QVBoxLayout>
#include <QVideoFrame>
#include <QVideoSink>
#include <algorithm>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <qcoro/qcorofuture.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <time.h>
#include <unistd.h>

using namespace bastovin;
using namespace bastovin::test;

namespace {

constexpr int kLimitMs = 180'000;
constexpr double kFrame = 1.0 / 30;

// A player whose position the test sets; it plays when told and reports every move.
class ScriptedPlayer : public VideoPlayer {
public:
    using VideoPlayer::VideoPlayer;
    void open(PlayerSource) override { }
    void play() override { setPlaying(true); }
    void pause() override { setPlaying(false); }
    void seek(double seconds) override
    {
        seeks.push_back(seconds);
        moveTo(seconds);
    }
    double position() const override { return position_; }
    double duration() const override { return 10; }
    bool isPlaying() const override { return playing_; }
    double volume() const override { return 1; }
    void setVolume(double) override { }
    bool isMuted() const override { return false; }
    void setMuted(bool) override { }
    QWidget* view() override { return new QWidget(); }

    void moveTo(double seconds)
    {
        position_ = seconds;
        emit positionChanged(seconds);
    }
    void setPlaying(bool playing)
    {
        if (playing_ != playing) {
            playing_ = playing;
            emit playingChanged(playing);
        }
    }

    std::vector<double> seeks;

private:
    double position_ = 0;
    bool playing_ = false;
};

// Moves the pointer with the left button held, as a drag does.
void dragTo(QWidget* widget, QPoint at)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(widget->mapToGlobal(at)), Qt::NoButton, Qt::LeftButton,
        Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

PlayerSheetModel::Environment tenSeconds()
{
    PlayerSheetModel::Environment environment;
    environment.describe = [](const QString&) { return PlayerMedia { 10, 180, QStringLiteral("00:10"), {}, {}, {} }; };
    environment.thumbnails = [](const QString&, double, std::stop_token) {
        return QtFuture::makeReadyFuture(QList<QImage>());
    };
    return environment;
}

PlayerSheet::Environment silent(PlayerSheetModel::Environment model = {})
{
    PlayerSheet::Environment environment;
    environment.makePlayer = [](QObject* parent) -> VideoPlayer* {
        return new MediaVideoPlayer({ .sound = false }, parent);
    };
    environment.model = std::move(model);
    return environment;
}

// The sheet in a window-modal dialog over a main window, as the shell shows it.
struct ShownSheet {
    QWidget main;
    QDialog* dialog = new QDialog(&main);
    PlayerSheet* sheet;

    ShownSheet(const QString& path, PlayerSheet::Environment environment)
    {
        main.resize(1100, 800);
        main.show();
        dialog->setWindowModality(Qt::WindowModal);
        auto* layout = new QVBoxLayout(dialog);
        layout->setContentsMargins(0, 0, 0, 0);
        sheet = new PlayerSheet(path, std::move(environment), dialog);
        layout->addWidget(sheet);
        dialog->resize(PlayerSheet::kIdealSize);
        dialog->open();
    }
};

} // namespace

TEST(PlayerPlayback, StopsAtTheSelectionsEndAndWaitsAtItsStart)
{
    QTemporaryDir dir;
    const QString path = makeSource(dir.filePath(QStringLiteral("clip.mp4")), {});
    ASSERT_FALSE(path.isEmpty());
    MediaVideoPlayer player({ .sound = false });
    PlayerSheetModel model(path, &player, {});
    test::await(model.loadMedia());
    model.setStartT(1);
    model.setEndT(2);
    player.seek(1);
    model.appear();
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.isPlaying(); }, kLimitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !player.isPlaying(); }, kLimitMs));
    EXPECT_NEAR(player.position(), 1.0, kFrame + 1e-3);
    EXPECT_GE(model.playhead(), 1.0 - kFrame);
}

TEST(PlayerPlayback, TheStopRuleHoldsWithTheEditorHiddenWhileThePlayheadStays)
{
    ScriptedPlayer player;
    PlayerSheetModel model(QStringLiteral("/nowhere.mp4"), &player, tenSeconds());
    model.setStartT(1);
    model.setEndT(2);
    model.setShowEditor(false);
    // The model answers the player's signals on the next pass of the event loop.
    auto moveTo = [&](double seconds) {
        player.moveTo(seconds);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    };
    player.play();
    moveTo(1.5);
    EXPECT_EQ(model.playhead(), 0);
    EXPECT_TRUE(player.isPlaying());
    player.moveTo(2.0);
    EXPECT_TRUE(player.isPlaying()) << "paused from inside the player's own signal";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(player.seeks, std::vector<double> { 1.0 });
    EXPECT_EQ(model.playhead(), 0);

    // Paused past the end: nothing happens; the end of the file is an end too.
    moveTo(3.0);
    EXPECT_EQ(player.seeks.size(), 1u);
    model.setShowEditor(true);
    moveTo(4.0);
    EXPECT_EQ(model.playhead(), 4.0);
    player.play();
    emit player.endOfMedia();
    EXPECT_TRUE(player.isPlaying());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(player.seeks.back(), 1.0);
}

namespace {

// Waits until the back end rests, paused away from the end, and what the player posted itself
// has run: from then on, a player at rest does nothing.
void waitUntilAtRest(QMediaPlayer& backEnd)
{
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return backEnd.playbackState() == QMediaPlayer::PausedState
                && backEnd.mediaStatus() != QMediaPlayer::EndOfMedia;
        },
        kLimitMs));
    bool drained = false;
    QTimer::singleShot(0, [&] { drained = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return drained; }, kLimitMs));
}

// Plays the recording (or the selection from `start` to `end`) to its end 20 times with the real
// back end. After each end the player waits at the start and the event loop answers within 2 s;
// a loop that stops answering ends the test through the watchdog instead of hanging it. The
// player then idles: the back end reports nothing more and the program uses next to no CPU.
void playToTheEndTwentyTimes(const QString& path, std::optional<std::pair<double, double>> selection)
{
    MediaVideoPlayer player({ .sound = false });
    PlayerSheetModel model(path, &player, {});
    test::await(model.loadMedia());
    ASSERT_GT(model.duration(), 0);
    const double start = selection ? selection->first : 0;
    if (selection) {
        model.setStartT(selection->first);
        model.setEndT(selection->second);
        player.seek(start);
    }
    int ends = 0;
    QObject::connect(&player, &VideoPlayer::endOfMedia, [&] { ++ends; });
    // How far each round got: the furthest position reported, and where playback stopped.
    const double end = selection ? selection->second : model.duration();
    double furthest = 0;
    QObject rounds; // its end ends the connections before what they write to goes
    QObject::connect(&player, &VideoPlayer::positionChanged, &rounds, [&](double seconds) {
        furthest = std::max(furthest, seconds);
    });
    QObject::connect(&player, &VideoPlayer::playingChanged, &rounds, [&](bool playing) {
        if (!playing)
            furthest = std::max(furthest, player.position());
    });
    // Whether the round begun with `endsBefore` ends of playback played to the end: the back
    // end's end came, or a position within a frame of it.
    auto reachedTheEnd = [&](int endsBefore) { return ends > endsBefore || furthest >= end - kFrame - 1e-3; };
    auto* backEnd = player.findChild<QMediaPlayer*>();
    ASSERT_TRUE(backEnd);
    int reports = 0;
    QObject::connect(backEnd, &QMediaPlayer::mediaStatusChanged, [&] { ++reports; });

    Watchdog watchdog(std::chrono::seconds(120));
    model.appear();
    for (int round = 1; round <= 20; ++round) {
        const std::string name = "round " + std::to_string(round);
        const int endsBefore = ends;
        watchdog.expect(name + ": playback starts");
        ASSERT_TRUE(QTest::qWaitFor([&] { return player.isPlaying(); }, kLimitMs)) << name;
        watchdog.expect(name + ": playback ends and waits at the start");
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !player.isPlaying() && std::abs(player.position() - start) < kFrame + 1e-3; }, kLimitMs))
            << name;
        watchdog.expect(name + ": the event loop answers");
        bool answered = false;
        QTimer::singleShot(0, [&] { answered = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }, kLimitMs)) << name;
        watchdog.met();
        // One end of playback a round for the whole recording, none for a selection.
        EXPECT_LE(ends, selection ? 0 : 2 * round) << name;
        EXPECT_TRUE(reachedTheEnd(endsBefore)) << name << " got to " << furthest << " s of " << end << " s";
        furthest = start;
        player.play();
    }
    watchdog.expect("the last round ends");
    const int endsBefore = ends;
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.isPlaying(); }, kLimitMs));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !player.isPlaying() && std::abs(player.position() - start) < kFrame + 1e-3; }, kLimitMs));
    watchdog.met();
    EXPECT_TRUE(reachedTheEnd(endsBefore)) << "the last round got to " << furthest << " s of " << end << " s";

    // Idle: two seconds with the back end silent and the program all but asleep (a player
    // that keeps seeking or decoding takes a good part of a core), counted from when it rests.
    ASSERT_NO_FATAL_FAILURE(waitUntilAtRest(*backEnd));
    const int before = reports;
    rusage used {};
    ::getrusage(RUSAGE_SELF, &used);
    const double cpuBefore = used.ru_utime.tv_sec + used.ru_stime.tv_sec + (used.ru_utime.tv_usec + used.ru_stime.tv_usec) / 1e6;
    QElapsedTimer idle;
    idle.start();
    QTest::qWait(2000); // the time measured, not a wait for anything
    ::getrusage(RUSAGE_SELF, &used);
    const double cpu = used.ru_utime.tv_sec + used.ru_stime.tv_sec + (used.ru_utime.tv_usec + used.ru_stime.tv_usec) / 1e6 - cpuBefore;
    EXPECT_LE(reports - before, 2);
    EXPECT_LT(cpu, 0.25 * idle.elapsed() / 1000.0) << cpu << " s of CPU in " << idle.elapsed() << " ms";
}

QString oneSecondClip(const QTemporaryDir& dir)
{
    SourceSpec spec;
    spec.width = 160;
    spec.height = 90;
    spec.seconds = 1;
    return makeSource(dir.filePath(QStringLiteral("one second.mp4")), spec);
}

} // namespace

TEST(PlayerPlayback, PlaysARecordingToItsEndTwentyTimesAndStaysAnswering)
{
    QTemporaryDir dir;
    const QString path = oneSecondClip(dir);
    ASSERT_FALSE(path.isEmpty());
    playToTheEndTwentyTimes(path, std::nullopt);
}

TEST(PlayerPlayback, PlaysASelectionToItsEndTwentyTimesAndStaysAnswering)
{
    QTemporaryDir dir;
    const QString path = oneSecondClip(dir);
    ASSERT_FALSE(path.isEmpty());
    playToTheEndTwentyTimes(path, std::pair { 0.3, 0.6 });
}

// A recording cut off in a later fragment plays what its data holds: its length is that part,
// pictures of the cut fragment are shown, and at the end the player waits at the start.
TEST(PlayerPlayback, ARecordingCutShortPlaysItsCompletePart)
{
    QTemporaryDir dir;
    const QString own = writeOwnRecording(dir.filePath(QStringLiteral("own.mp4")), 8);
    ASSERT_FALSE(own.isEmpty());
    const QString cut = cutInFragment(own, dir.filePath(QStringLiteral("cut.mp4")), 2, 3000);
    ASSERT_FALSE(cut.isEmpty());
    const QByteArray before = sha256(cut);
    MediaVideoPlayer player({ .sound = false });
    PlayerSheetModel model(cut, &player, {});
    test::await(model.loadMedia());
    const int pictures = decodedPictures(cut);
    EXPECT_NEAR(model.duration() * 30, pictures, 1.0);
    EXPECT_DOUBLE_EQ(model.endT(), model.duration());
    qint64 lastShown = -1;
    QObject::connect(player.sink(), &QVideoSink::videoFrameChanged, [&](const QVideoFrame& frame) {
        if (frame.isValid())
            lastShown = std::max(lastShown, frame.startTime());
    });
    Watchdog watchdog(std::chrono::seconds(120));
    watchdog.expect("the cut recording plays to its end");
    model.appear();
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.isPlaying(); }, kLimitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !player.isPlaying() && player.position() < kFrame; }, kLimitMs));
    watchdog.met();
    // The complete fragment holds the first 5 s: later pictures come from the cut one.
    EXPECT_GT(lastShown / 1e6, 5.0);
    EXPECT_LE(lastShown / 1e6, model.duration());
    EXPECT_EQ(sha256(cut), before);
}

namespace {

struct ThreadTime {
    std::string name;
    double seconds = 0;
};

// The CPU time each of the program's threads has used so far, by its id.
std::map<std::string, ThreadTime> threadTimes()
{
    std::map<std::string, ThreadTime> times;
    const double tick = double(::sysconf(_SC_CLK_TCK));
    for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(task));
        if (!stat.open(QIODevice::ReadOnly))
            continue; // ended meanwhile
        const QByteArray line = stat.readAll();
        // "pid (name) state ppid ...": utime and stime are the 14th and 15th fields.
        const qsizetype open = line.indexOf('('), close = line.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (fields.size() < 13)
            continue;
        times[task.toStdString()] = { line.mid(open + 1, close - open - 1).toStdString(),
            (fields[11].toDouble() + fields[12].toDouble()) / tick };
    }
    return times;
}

// The CPU time the program's threads used between two looks, and which used the most.
std::pair<double, std::string> usedBetween(
    const std::map<std::string, ThreadTime>& before, const std::map<std::string, ThreadTime>& after)
{
    double total = 0;
    std::vector<std::pair<double, std::string>> busy;
    for (const auto& [id, time] : after) {
        const auto earlier = before.find(id);
        const double used = time.seconds - (earlier != before.end() ? earlier->second.seconds : 0);
        total += used;
        busy.emplace_back(used, time.name + " " + id);
    }
    std::sort(busy.rbegin(), busy.rend());
    std::string busiest;
    for (std::size_t i = 0; i < std::min<std::size_t>(3, busy.size()); ++i)
        busiest += busy[i].second + ": " + std::to_string(busy[i].first) + " s; ";
    return { total, busiest };
}

// Lets the event loop run while a thread of the test's own spins until it has had `seconds` of
// CPU time: the span an idle check measures. On a busy machine it lasts as much longer as a
// thread that never rests needs to get that much CPU, so a player that spins is caught however
// loaded the machine is. The thread has ended when this returns: it is in no later look.
bool letTheProgramIdleFor(double seconds)
{
    std::atomic<bool> done = false;
    std::thread spinner([&] {
        timespec used {};
        do
            ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
        while (double(used.tv_sec) + double(used.tv_nsec) / 1e9 < seconds);
        done = true;
    });
    const bool spun = QTest::qWaitFor([&] { return done.load(); }, kLimitMs);
    spinner.join();
    return spun;
}

} // namespace

// A recording interrupted mid-fragment, as a crash, a power cut or a full disk leaves it, plays
// what is whole of it: the length the library lists, playback that moves and reaches the end,
// then rest. (The back end once took the length the cut fragment lists, and for a cut in the
// pictures of the first fragment stood still at the start, waiting for sound that never came.)
// The file keeps every byte.
TEST(PlayerPlayback, AnInterruptedRecordingPlaysItsCompletePartAndThenRests)
{
    QTemporaryDir dir;
    const QString own = writeOwnRecording(dir.filePath(QStringLiteral("own.mp4")), 8);
    ASSERT_FALSE(own.isEmpty());
    for (const Interruption& c : interruptionsOfOwnRecording()) {
        SCOPED_TRACE(c.name);
        const QString cut = interruptedCopy(own, dir.filePath(QString::fromUtf8(c.name) + QStringLiteral(".mp4")), c);
        ASSERT_FALSE(cut.isEmpty());
        const QByteArray before = sha256(cut);
        const media::MediaInfo listed = media::probeMedia(QFile::encodeName(cut).toStdString());
        ASSERT_TRUE(listed.cutShort);
        ASSERT_GT(listed.duration, 0);

        // With sound, as the program plays: the sound's clock leads, and a sound track that
        // never delivers a sample held playback at its start.
        MediaVideoPlayer player({ .sound = true });
        PlayerSheetModel model(cut, &player, {});
        test::await(model.loadMedia());
        ASSERT_TRUE(model.playbackError().isEmpty()) << model.playbackError().toStdString();
        EXPECT_DOUBLE_EQ(model.duration(), listed.duration);
        ASSERT_TRUE(QTest::qWaitFor([&] { return player.duration() > 0; }, kLimitMs));
        EXPECT_NEAR(player.duration(), listed.duration, 2 * kFrame) << "the player's own length";

        Watchdog watchdog(std::chrono::seconds(120));
        watchdog.expect(std::string(c.name) + ": playback moves");
        model.appear();
        ASSERT_TRUE(QTest::qWaitFor([&] { return player.isPlaying() && player.position() >= kFrame; }, kLimitMs));
        watchdog.expect(std::string(c.name) + ": playback reaches the end and waits at the start");
        ASSERT_TRUE(QTest::qWaitFor([&] { return !player.isPlaying() && player.position() < kFrame; }, kLimitMs));
        watchdog.met();

        auto* backEnd = player.findChild<QMediaPlayer*>();
        ASSERT_TRUE(backEnd);
        ASSERT_NO_FATAL_FAILURE(waitUntilAtRest(*backEnd));
        const auto start = threadTimes();
        QElapsedTimer idle;
        idle.start();
        ASSERT_TRUE(letTheProgramIdleFor(3.0));
        const auto [used, busiest] = usedBetween(start, threadTimes());
        EXPECT_LT(used, 1.0) << used << " s of CPU in " << idle.elapsed() << " ms; " << busiest;
        model.disappear();
        EXPECT_EQ(sha256(cut), before);
    }
}

// A file that cannot be played opens as an error: no description, no timeline, no export, and
// the player is never started (a file whose video holds no picture used to freeze the program:
// each "end of media" paused and sought the player from inside its own signal, which made the
// back end report the end again, without end). Nothing waits on a FIFO.
TEST(PlayerPlayback, FilesThatCannotBePlayedOpenAsErrors)
{
    QTemporaryDir dir;
    SourceSpec spec;
    spec.width = 160;
    spec.height = 90;
    spec.seconds = 6;
    const QString whole = makeSource(dir.filePath(QStringLiteral("whole.mp4")), spec);
    ASSERT_FALSE(whole.isEmpty());
    qint64 firstFragment = 0;
    for (const auto& box : topLevelBoxes(whole))
        if (box.type == "moof" && firstFragment == 0)
            firstFragment = box.offset;
    ASSERT_GT(firstFragment, 0);

    const QString description = dir.filePath(QStringLiteral("description only.mp4"));
    ASSERT_TRUE(QFile::copy(whole, description));
    ASSERT_TRUE(QFile(description).resize(firstFragment));
    const QString noPicture = cutInFragment(whole, dir.filePath(QStringLiteral("no picture.mp4")), 1, 10);
    ASSERT_FALSE(noPicture.isEmpty());
    const QString garbage = dir.filePath(QStringLiteral("garbage.mp4"));
    QFile file(garbage);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(20000, 'g'));
    file.close();
    const QString fifo = dir.filePath(QStringLiteral("pipe.mp4"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    Watchdog watchdog(std::chrono::seconds(120));
    for (const QString& path : { description, noPicture, garbage, fifo }) {
        const std::string name = QFileInfo(path).fileName().toStdString();
        watchdog.expect(name + ": opened");
        MediaVideoPlayer player({ .sound = false });
        PlayerSheetModel model(path, &player, {});
        QSignalSpy played(&player, &VideoPlayer::playingChanged);
        model.appear();
        test::await(model.loadMedia());
        watchdog.expect(name + ": shown as an error");
        ASSERT_TRUE(QTest::qWaitFor([&] { return !model.playbackError().isEmpty(); }, kLimitMs)) << name;
        bool answered = false;
        QTimer::singleShot(0, [&] { answered = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }, kLimitMs)) << name;
        watchdog.met();
        EXPECT_TRUE(model.info().isEmpty()) << name;
        EXPECT_TRUE(model.thumbs().isEmpty()) << name;
        EXPECT_EQ(model.duration(), 0) << name;
        EXPECT_FALSE(model.canExport()) << name;
        EXPECT_FALSE(player.isPlaying()) << name;
        for (const QList<QVariant>& change : played)
            EXPECT_FALSE(change.at(0).toBool()) << name;
        model.disappear();
    }
}

// The sheet says so in the picture's place, and offers no export.
TEST(PlayerSheet, AFileThatCannotBePlayedSaysSo)
{
    QTemporaryDir dir;
    const QString garbage = dir.filePath(QStringLiteral("Not A Recording.mp4"));
    QFile file(garbage);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(20000, 'g'));
    file.close();
    ShownSheet shown(garbage, silent());
    PlayerSheet& sheet = *shown.sheet;
    auto* problem = sheet.findChild<QWidget*>(QStringLiteral("player.problem"));
    ASSERT_TRUE(problem);
    ASSERT_TRUE(QTest::qWaitFor([&] { return problem->isVisible(); }, kLimitMs));
    EXPECT_FALSE(sheet.findChild<VideoSurface*>()->isVisible());
    EXPECT_EQ(sheet.findChild<QLabel*>(QStringLiteral("player.problem.title"))->text(),
        QStringLiteral("This recording can't be played"));
    EXPECT_TRUE(sheet.findChild<QLabel*>(QStringLiteral("player.problem.detail"))
                    ->text()
                    .startsWith(QStringLiteral("The file can't be read: ")));
    EXPECT_FALSE(sheet.findChild<QPushButton*>(QStringLiteral("export.menu"))->isEnabled());
}

namespace {

// A web server on 127.0.0.1, on a thread of its own (a client on the main thread may wait for
// its answer), that counts the connections made to it and closes each at once.
class CountingServer {
public:
    CountingServer()
    {
        context_.moveToThread(&thread_);
        thread_.start();
        onServerThread([this] {
            server_ = new QTcpServer(&context_);
            QObject::connect(server_, &QTcpServer::newConnection, server_, [this] {
                while (QTcpSocket* socket = server_->nextPendingConnection()) {
                    ++connections_;
                    socket->abort();
                    socket->deleteLater();
                }
            });
            if (server_->listen(QHostAddress::LocalHost))
                port_ = server_->serverPort();
        });
    }
    ~CountingServer()
    {
        onServerThread([this] {
            delete server_;
            context_.moveToThread(QCoreApplication::instance()->thread());
        });
        thread_.quit();
        thread_.wait();
    }

    quint16 port() const { return port_; }
    // Every connection made so far, also one that the server has not taken yet.
    int connections()
    {
        onServerThread([this] { server_->waitForNewConnection(0); });
        return connections_;
    }

private:
    void onServerThread(const std::function<void()>& work)
    {
        QMetaObject::invokeMethod(&context_, work, Qt::BlockingQueuedConnection);
    }

    QThread thread_;
    QObject context_;
    QTcpServer* server_ = nullptr;
    quint16 port_ = 0;
    std::atomic<int> connections_ = 0;
};

} // namespace

// Streaming playlists saved under a recording's name are refused by the MP4 reader before the
// player's back end (which reads any format, and follows what a playlist lists) sees them: they
// open as files that cannot be played, and nothing they list is fetched.
TEST(PlayerSheet, APlaylistNamedLikeARecordingFetchesNothing)
{
    CountingServer server;
    ASSERT_GT(server.port(), 0);
    const QString address = QStringLiteral("http://127.0.0.1:%1/").arg(server.port());
    const struct {
        const char* name;
        QString contents;
    } cases[] = {
        { "HLS playlist",
            QStringLiteral("#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:10\n#EXT-X-MEDIA-SEQUENCE:0\n"
                           "#EXTINF:10.0,\n%1segment0.ts\n#EXT-X-ENDLIST\n")
                .arg(address) },
        { "DASH manifest",
            QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                           "<MPD xmlns=\"urn:mpeg:dash:schema:mpd:2011\" type=\"static\" "
                           "profiles=\"urn:mpeg:dash:profile:isoff-on-demand:2011\" "
                           "mediaPresentationDuration=\"PT10S\" minBufferTime=\"PT1S\">\n"
                           "<Period><AdaptationSet mimeType=\"video/mp4\">"
                           "<Representation id=\"1\" bandwidth=\"100000\" width=\"320\" height=\"180\" "
                           "codecs=\"avc1.42c00d\"><BaseURL>%1video.mp4</BaseURL></Representation>"
                           "</AdaptationSet></Period></MPD>\n")
                .arg(address) },
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString playlist = dir.filePath(QString::fromUtf8(c.name) + QStringLiteral(".mp4"));
        QFile file(playlist);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.contents.toUtf8());
        file.close();

        ShownSheet shown(playlist, silent());
        PlayerSheet& sheet = *shown.sheet;
        auto* problem = sheet.findChild<QWidget*>(QStringLiteral("player.problem"));
        auto* backEnd = sheet.findChild<QMediaPlayer*>();
        ASSERT_TRUE(problem && backEnd);
        // Shown as a file that cannot be played, and the back end done with whatever it was
        // given (it opens a source before its call returns, and says so in its status).
        ASSERT_TRUE(QTest::qWaitFor([&] { return problem->isVisible(); }, kLimitMs));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return backEnd->mediaStatus() != QMediaPlayer::LoadingMedia
                    && backEnd->mediaStatus() != QMediaPlayer::BufferingMedia;
            },
            kLimitMs));
        bool drained = false;
        QTimer::singleShot(0, [&] { drained = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return drained; }, kLimitMs));
        EXPECT_TRUE(sheet.findChild<QLabel*>(QStringLiteral("player.problem.detail"))
                        ->text()
                        .startsWith(QStringLiteral("The file can't be read: ")));
        EXPECT_EQ(backEnd->mediaStatus(), QMediaPlayer::NoMedia);
        EXPECT_EQ(server.connections(), 0);
    }
}

TEST(TrimTimeline, HandlesAreDraggedInTheTimelinesSpace)
{
    ScriptedPlayer player;
    PlayerSheetModel model(QStringLiteral("/nowhere.mp4"), &player, tenSeconds());
    test::await(model.loadMedia());
    ASSERT_EQ(model.duration(), 10);
    TrimTimeline timeline(model);
    timeline.resize(514, timeline.sizeHint().height());
    timeline.show();
    QSignalSpy seeks(&timeline, &TrimTimeline::seekRequested);
    const QRectF strip = timeline.stripRect();
    ASSERT_DOUBLE_EQ(strip.width(), 500);
    const int y = timeline.height() / 2;
    auto at = [&](double seconds) { return QPoint(int(strip.left() + seconds * 50), y); };

    // The start handle dragged past the end stops the minimum short of it.
    QTest::mousePress(&timeline, Qt::LeftButton, {}, at(0));
    for (int step = 1; step <= 12; ++step)
        dragTo(&timeline, at(step));
    QTest::mouseRelease(&timeline, Qt::LeftButton, {}, at(12));
    EXPECT_DOUBLE_EQ(model.startT(), 10 - 0.3);
    ASSERT_FALSE(seeks.isEmpty());
    EXPECT_DOUBLE_EQ(seeks.last().at(0).toDouble(), 10 - 0.3);

    // The end handle is on top: a press where both are takes the end.
    model.setStartT(4);
    model.setEndT(6);
    QTest::mousePress(&timeline, Qt::LeftButton, {}, at(6));
    dragTo(&timeline, at(8));
    QTest::mouseRelease(&timeline, Qt::LeftButton, {}, at(8));
    EXPECT_DOUBLE_EQ(model.endT(), 8);
    EXPECT_DOUBLE_EQ(model.startT(), 4);

    // Left of the strip: the start stops at 0; a second drag starts from where the first ended.
    QTest::mousePress(&timeline, Qt::LeftButton, {}, at(4));
    dragTo(&timeline, QPoint(0, y));
    dragTo(&timeline, QPoint(-40, y));
    QTest::mouseRelease(&timeline, Qt::LeftButton, {}, QPoint(-40, y));
    EXPECT_DOUBLE_EQ(model.startT(), 0);
    QTest::mousePress(&timeline, Qt::LeftButton, {}, at(0));
    dragTo(&timeline, at(1));
    dragTo(&timeline, at(2));
    QTest::mouseRelease(&timeline, Qt::LeftButton, {}, at(2));
    EXPECT_DOUBLE_EQ(model.startT(), 2);

    // A handle pressed and let go without moving already keeps the minimum and shows its place.
    model.setStartT(5);
    model.setEndT(5.1);
    seeks.clear();
    QTest::mousePress(&timeline, Qt::LeftButton, {}, at(5.1));
    EXPECT_DOUBLE_EQ(model.endT(), 5.3);
    ASSERT_EQ(seeks.size(), 1);
    EXPECT_DOUBLE_EQ(seeks.first().at(0).toDouble(), 5.3);
    QTest::mouseRelease(&timeline, Qt::LeftButton, {}, at(5.1));
    model.setStartT(2);
    model.setEndT(8);

    // A click on the strip moves the player only.
    seeks.clear();
    QTest::mouseClick(&timeline, Qt::LeftButton, {}, at(5));
    ASSERT_EQ(seeks.size(), 1);
    EXPECT_DOUBLE_EQ(seeks.first().at(0).toDouble(), 5);
    EXPECT_DOUBLE_EQ(model.startT(), 2);
    EXPECT_DOUBLE_EQ(model.endT(), 8);
}

TEST(PlayerSheet, ShowsTheRecordingAndEscapeClosesIt)
{
    QTemporaryDir dir;
    // One flat colour, so any picture of it shows that colour.
    const QString path = dir.filePath(QStringLiteral("Blue Clip.mp4"));
    ASSERT_TRUE(ffmpeg({ QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
        QStringLiteral("color=c=0x3080C0:s=320x180:r=30:d=3"), QStringLiteral("-c:v"), QStringLiteral("libx264"),
        QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), path }));
    ShownSheet shown(path, silent());
    PlayerSheet& sheet = *shown.sheet;
    auto* title = sheet.findChild<QLabel*>(QStringLiteral("player.title"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), QStringLiteral("Blue Clip"));
    auto* info = sheet.findChild<QLabel*>(QStringLiteral("player.info"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !info->text().isEmpty(); }, kLimitMs));
    EXPECT_TRUE(info->text().startsWith(QStringLiteral("00:03 \u00B7 320 \u00D7 180 \u00B7 ")));

    // The picture is the recording's: its colour fills the middle of the view.
    auto* surface = sheet.findChild<VideoSurface*>();
    ASSERT_TRUE(surface);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !surface->picture().isNull(); }, kLimitMs));
    const QImage shot = sheet.grab().toImage();
    const QPoint middle = surface->mapTo(&sheet, surface->rect().center());
    const QColor colour = shot.pixelColor(middle * shot.devicePixelRatio());
    EXPECT_NEAR(colour.red(), 0x30, 12);
    EXPECT_NEAR(colour.green(), 0x80, 12);
    EXPECT_NEAR(colour.blue(), 0xC0, 12);

    // Every control can be found by its name.
    for (QWidget* control : sheet.findChildren<QAbstractButton*>())
        EXPECT_FALSE(control->accessibleName().isEmpty()) << control->objectName().toStdString();

    QTest::keyClick(shown.dialog, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.dialog->isVisible(); }, kLimitMs));
    EXPECT_FALSE(sheet.player().isPlaying());
}

TEST(PlayerSheet, TheExportBarFollowsTheJob)
{
    QTemporaryDir dir;
    const QString path = makeSource(dir.filePath(QStringLiteral("Clip.mp4")), {});
    ASSERT_FALSE(path.isEmpty());
    QString played;
    PlayerSheet::Environment environment = silent();
    environment.play = [&](const QString& file) { played = file; };
    ShownSheet shown(path, environment);
    PlayerSheet& sheet = *shown.sheet;
    auto* menuButton = sheet.findChild<QPushButton*>(QStringLiteral("export.menu"));
    auto* status = sheet.findChild<ExportBar*>()->findChild<QStackedWidget*>();
    ASSERT_TRUE(menuButton && status);
    ASSERT_TRUE(QTest::qWaitFor([&] { return menuButton->isEnabled(); }, kLimitMs));
    EXPECT_TRUE(status->currentWidget()->findChild<QLabel*>(QStringLiteral("export.note")));

    // The resolution titles know the recording's height.
    QStringList titles;
    for (QAction* action : menuButton->menu()->actions())
        titles << action->text();
    EXPECT_TRUE(titles.contains(QStringLiteral("1080p \u00B7 Full HD \u2014 upscaled")));
    EXPECT_TRUE(titles.contains(QStringLiteral("Trim")));

    sheet.model().setEndT(1);
    sheet.model().startExport(exportChoices()[9]); // the smallest GIF
    EXPECT_FALSE(menuButton->isEnabled());
    EXPECT_TRUE(status->currentWidget()->findChild<QPushButton*>(QStringLiteral("export.cancel")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet.model().work(); }, 240'000));
    auto* saved = status->currentWidget()->findChild<QLabel*>(QStringLiteral("export.saved"));
    ASSERT_TRUE(saved) << sheet.model().errorText().toStdString();
    EXPECT_EQ(saved->text(), QStringLiteral("Saved Clip export.gif"));
    EXPECT_FALSE(status->currentWidget()->findChild<QPushButton*>(QStringLiteral("export.play"))->isVisibleTo(status));

    sheet.model().startExport(exportChoices()[0]);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet.model().work(); }, 240'000));
    auto* play = status->currentWidget()->findChild<QPushButton*>(QStringLiteral("export.play"));
    ASSERT_TRUE(play && play->isVisibleTo(status));
    play->click();
    EXPECT_EQ(played, dir.filePath(QStringLiteral("Clip trimmed.mp4")));

    // Closing the sheet mid-export stops it, and its file goes: closed once the file is begun.
    sheet.model().startExport(exportChoices()[5]);
    const QString dest = dir.filePath(QStringLiteral("Clip 2160p HEVC.mp4"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet.model().work() || QFileInfo(dest).size() > 0; }, 240'000));
    ASSERT_TRUE(sheet.model().work()) << "no export was running when the sheet was to close";
    shown.dialog->close();
    QThreadPool::globalInstance()->waitForDone();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet.model().work(); }, kLimitMs));
    EXPECT_FALSE(QFileInfo::exists(dest));
}

// Return presses the focused control and never Done: with the export button focused, Return
// opens its menu, the menu's Return starts the export, and a Return pressed while it runs
// leaves the sheet open and the export running to its end. Done keeps Escape.
TEST(PlayerSheet, ReturnNeverThrowsAnExportAway)
{
    QTemporaryDir dir;
    const QString path = oneSecondClip(dir);
    ASSERT_FALSE(path.isEmpty());
    auto gate = std::make_shared<QPromise<void>>();
    gate->start();
    int exports = 0;
    PlayerSheetModel::Environment model;
    model.exporter = [&, gate](ExportChoice, QString, media::TimeRange, ExportFile dest, std::stop_token stop,
                         std::function<void(double)>) -> QCoro::Task<> {
        ++exports;
        co_await gate->future();
        if (stop.stop_requested())
            throw ExportCancelled();
        QFile file(dest.path());
        if (file.open(QIODevice::WriteOnly))
            file.write("exported");
    };
    ShownSheet shown(path, silent(model));
    PlayerSheet& sheet = *shown.sheet;
    auto* menuButton = sheet.findChild<QPushButton*>(QStringLiteral("export.menu"));
    ASSERT_TRUE(menuButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return menuButton->isEnabled(); }, kLimitMs));
    shown.dialog->activateWindow();
    menuButton->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return menuButton->hasFocus(); }, kLimitMs));

    // The menu runs its own event loop: it is driven from inside it.
    bool menuShown = false;
    QTimer::singleShot(0, [&] {
        QMenu* menu = menuButton->menu();
        menuShown = menu->isVisible();
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QTest::keyClick(shown.dialog->focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(menuShown);
    ASSERT_TRUE(QTest::qWaitFor([&] { return exports == 1; }, kLimitMs));
    ASSERT_TRUE(sheet.model().work());

    // The keyboard stays in the export bar, on no control, while the button is off.
    QWidget* focused = shown.dialog->focusWidget();
    ASSERT_TRUE(focused);
    EXPECT_EQ(focused, sheet.findChild<ExportBar*>());
    for (int press = 0; press < 3; ++press)
        QTest::keyClick(focused, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_TRUE(shown.dialog->isVisible());
    ASSERT_TRUE(sheet.model().work());
    gate->finish();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet.model().work(); }, kLimitMs));
    EXPECT_FALSE(sheet.model().result().isEmpty()) << sheet.model().errorText().toStdString();
    EXPECT_TRUE(QFileInfo::exists(sheet.model().result()));
    EXPECT_TRUE(shown.dialog->isVisible());
    EXPECT_EQ(shown.dialog->focusWidget(), menuButton);

    QTest::keyClick(shown.dialog->focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.dialog->isVisible(); }, kLimitMs));
}
