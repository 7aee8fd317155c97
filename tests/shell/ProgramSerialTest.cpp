// Bastovin as the user starts it, on the test desktop: one instance per session, its window,
// its quit path, and recordings that end cleanly. Each program gets a home, settings and a
// session bus of its own. Serial: the programs' windows and keys share the desktop.
#include "common/Fixtures.h"
#include "common/MediaProbe.h"
#include "common/FakeStatusNotifierWatcher.h"
#include "common/PrivateBus.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRect>
#include <QSize>
#include <QTemporaryDir>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>

namespace bastovin {
namespace {

using namespace Qt::StringLiterals;
using test::FixtureProcess;
using test::run;
using test::waitUntil;

// Programs started meanwhile live in this environment; slow starts under the sanitizers are
// expected.
struct Session {
    QTemporaryDir home;
    test::PrivateBus bus;
    test::ScopedEnvironment platform { "QT_QPA_PLATFORM", "xcb" };
    test::ScopedEnvironment sessionBus { "DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8() };
    test::ScopedEnvironment homeFolder { "HOME", home.path().toUtf8() };
    test::ScopedEnvironment config { "XDG_CONFIG_HOME", home.filePath(u"config"_s).toUtf8() };

    // Settings the program starts from.
    void store(const QJsonObject& settings)
    {
        const QString folder = home.filePath(u"config/Bastovin"_s);
        QDir().mkpath(folder);
        QFile file(folder + u"/settings.json"_s);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(settings).toJson());
    }

    QString saveFolder() const { return home.filePath(u"Videos/Bastovin"_s); }
    QStringList recordings() const
    {
        return QDir(saveFolder()).entryList({ u"*.mp4"_s }, QDir::Files);
    }
};

// The X id of the window with this name (a pattern) once it is on screen (mapped and
// viewable); empty when it is not.
QString visibleWindow(const QString& name)
{
    // xdotool says "none found" through its exit status.
    QProcess search;
    search.start(u"xdotool"_s, { u"search"_s, u"--onlyvisible"_s, u"--name"_s, name });
    search.waitForFinished(20000);
    return QString::fromLocal8Bit(search.readAllStandardOutput()).trimmed();
}

QString visibleMainWindow()
{
    return visibleWindow(u"^Bastovin$"_s);
}

QString waitForMainWindow()
{
    QString id;
    waitUntil([&] { return !(id = visibleMainWindow()).isEmpty(); }, 60000);
    return id;
}

QSize clientSize(const QString& id)
{
    const QString info = run(u"xwininfo"_s, { u"-id"_s, id });
    QSize size;
    for (const QString& line : info.split(u'\n')) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(u"Width:"_s))
            size.setWidth(trimmed.mid(6).trimmed().toInt());
        if (trimmed.startsWith(u"Height:"_s))
            size.setHeight(trimmed.mid(7).trimmed().toInt());
    }
    return size;
}

TEST(Program, OneInstanceShowsItsWindowALaterLaunchBringsItBack)
{
    Session session;
    FixtureProcess first(u"../bastovin"_s, {});
    const QString window = waitForMainWindow();
    ASSERT_FALSE(window.isEmpty());
    EXPECT_EQ(clientSize(window), QSize(1240, 800));

    // A window manager busy with a window it has only just mapped may need asking again.
    ASSERT_TRUE(waitUntil([&] {
        run(u"xdotool"_s, { u"windowminimize"_s, window });
        return waitUntil([] { return visibleMainWindow().isEmpty(); }, 3000);
    }, 30000));

    FixtureProcess second(u"../bastovin"_s, {});
    EXPECT_TRUE(second.exitsCleanly(60000));
    EXPECT_TRUE(waitUntil([&] { return visibleMainWindow() == window; }, 20000));
    EXPECT_TRUE(first.running());

    // Asked to end by the system: the program's own quit, exit status 0.
    ::kill(pid_t(first.pid()), SIGTERM);
    EXPECT_TRUE(first.exitsCleanly(30000));
}

TEST(Program, TheQuitCommandEndsIt)
{
    Session session;
    FixtureProcess program(u"../bastovin"_s, {});
    const QString window = waitForMainWindow();
    ASSERT_FALSE(window.isEmpty());
    run(u"xdotool"_s, { u"windowactivate"_s, u"--sync"_s, window, u"key"_s, u"ctrl+q"_s });
    EXPECT_TRUE(program.exitsCleanly(30000));
}

// The text of a tray item's tooltip, read from the item as a tray host reads it; empty when
// the item does not answer.
QString trayToolTip(QDBusConnection bus, const QString& item)
{
    QDBusMessage get = QDBusMessage::createMethodCall(
        item, u"/StatusNotifierItem"_s, u"org.freedesktop.DBus.Properties"_s, u"Get"_s);
    get << u"org.kde.StatusNotifierItem"_s << u"ToolTip"_s;
    const QDBusMessage reply = bus.call(get, QDBus::Block, 20000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    const QDBusArgument value = reply.arguments().first().value<QDBusVariant>().variant().value<QDBusArgument>();
    // (icon name, icon pictures a(iiay), title, text)
    QString iconName;
    QString title;
    QString text;
    value.beginStructure();
    value >> iconName;
    value.beginArray();
    while (!value.atEnd()) {
        int width = 0;
        int height = 0;
        QByteArray pixels;
        value.beginStructure();
        value >> width >> height >> pixels;
        value.endStructure();
    }
    value.endArray();
    value >> title >> text;
    value.endStructure();
    return title.isEmpty() ? text : title;
}

TEST(Program, TheTrayItemRegistersShowsTheStateAndFollowsItsSetting)
{
    Session session;
    test::FakeStatusNotifierWatcher watcher(session.bus.address());
    ASSERT_TRUE(watcher.registered());
    FixtureProcess program(u"fixture_app"_s, {});
    ASSERT_EQ(program.nextLine(60000), u"ready"_s);
    ASSERT_TRUE(waitUntil([&] { return watcher.items().size() == 1; }, 30000));
    QDBusConnection bus = session.bus.connect();
    EXPECT_TRUE(waitUntil([&] { return trayToolTip(bus, watcher.items().value(0)) == u"Bastovin \u2014 Ready"_s; }));

    // Turned off and on again, without a restart.
    program.send("set showMenuBarItem false");
    ASSERT_EQ(program.nextLine(), u"set"_s);
    EXPECT_TRUE(waitUntil([&] { return watcher.items().isEmpty(); }, 30000));
    program.send("set showMenuBarItem true");
    ASSERT_EQ(program.nextLine(), u"set"_s);
    EXPECT_TRUE(waitUntil([&] { return watcher.items().size() == 1; }, 30000));

    ::kill(pid_t(program.pid()), SIGTERM);
    EXPECT_TRUE(program.exitsCleanly(30000));
}

// A recording read back: its length in seconds, whether every picture it lists decodes (none
// cut short), and whether it was finished (its closing index last). How near its end the last
// picture falls is not asked: a window the busy desktop does not repaint sends no new ones, and
// the last is held.
struct Playback {
    double seconds = 0;
    bool decodes = false;
    bool finished = false;
};

Playback playBack(const QString& file)
{
    Playback playback;
    playback.seconds = test::ffprobe(file, { u"-show_format"_s })
                           .value(u"format"_s)
                           .toObject()
                           .value(u"duration"_s)
                           .toString()
                           .toDouble();
    const qsizetype packets = test::ffprobe(file,
        { u"-select_streams"_s, u"v:0"_s, u"-show_entries"_s, u"packet=pts_time"_s })
                                  .value(u"packets"_s)
                                  .toArray()
                                  .size();
    const QByteArray pictures = test::ffmpegOutput(file,
        { u"-map"_s, u"0:v:0"_s, u"-fps_mode"_s, u"passthrough"_s, u"-vf"_s, u"scale=16:9,format=gray"_s, u"-f"_s,
            u"rawvideo"_s });
    playback.decodes = packets > 0 && pictures.size() == packets * 16 * 9;
    const std::vector<test::Box> boxes = test::topLevelBoxes(file);
    playback.finished = !boxes.empty() && boxes.back().type == "mfra";
    return playback;
}

// The program with its test controls recording a fixture window, started with the hot key
// (countdown off) and running for two seconds.
struct RecordingSession : Session {
    QString title = test::uniqueTitle(u"Recorded"_s);
    std::unique_ptr<test::FixtureWindow> target;
    std::unique_ptr<FixtureProcess> program;

    // The window to record and the program, ready for commands.
    void launch()
    {
        store({ { u"countdownEnabled"_s, false }, { u"notifyOnFinish"_s, false } });
        target = std::make_unique<test::FixtureWindow>(
            QStringList { u"--title"_s, title, u"--pattern"_s, u"square"_s, u"--size"_s, u"640x360"_s });
        program = std::make_unique<FixtureProcess>(u"fixture_app"_s, QStringList {});
        ASSERT_EQ(program->nextLine(60000), u"ready"_s);
    }

    // Chooses the window and starts recording it with the hot key.
    void record()
    {
        // The program lists the windows until this one is among them, for at most a minute.
        program->send("select " + title.toUtf8());
        ASSERT_EQ(program->nextLine(70000), u"selected"_s);
        ASSERT_TRUE(pressAndWaitFor("state Recording"));
    }

    void startRecording()
    {
        ASSERT_NO_FATAL_FAILURE(launch());
        ASSERT_NO_FATAL_FAILURE(record());
        ASSERT_FALSE(program->waitForLine("elapsed 2", 30000).isEmpty());
    }

    // Presses the start/stop hot key and waits for the recorder to report `line`.
    bool pressAndWaitFor(const QByteArray& line)
    {
        run(u"xdotool"_s, { u"key"_s, u"ctrl+alt+r"_s });
        return !program->waitForLine(line, 30000).isEmpty();
    }

    // The one recording in the save folder has pictures, all of which decode; unless it was
    // left unfinished on purpose, it was finished. Its length is not pinned: the recorded time
    // counts from the start, the file from the first frame, which comes later the busier the
    // machine.
    void expectOnePlayableRecording(bool finished = true)
    {
        const QStringList files = recordings();
        ASSERT_EQ(files.size(), 1);
        const Playback playback = playBack(QDir(saveFolder()).filePath(files.front()));
        EXPECT_GT(playback.seconds, 0.0);
        EXPECT_TRUE(playback.decodes);
        EXPECT_EQ(playback.finished, finished);
    }
};

TEST(Program, TheHotKeyRecordsTheChosenWindowIntoTheSaveFolder)
{
    RecordingSession session;
    ASSERT_NO_FATAL_FAILURE(session.startRecording());
    ASSERT_TRUE(session.pressAndWaitFor("state Ready"));
    session.expectOnePlayableRecording();
}

// Asked to end from outside (a service manager, the terminal it runs in closing, the desktop
// session's end): the recorder finishes and reports the file as a stop would, then the program
// exits cleanly.
TEST(Program, AskedToEndWhileRecordingItFinishesTheFileFirst)
{
    const struct {
        const char* name;
        std::function<void(FixtureProcess&)> ask;
    } rows[] = {
        { "SIGTERM", [](FixtureProcess& p) { ::kill(pid_t(p.pid()), SIGTERM); } },
        { "SIGHUP", [](FixtureProcess& p) { ::kill(pid_t(p.pid()), SIGHUP); } },
        { "the session's Quit event", [](FixtureProcess& p) { p.send("quit event"); } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        RecordingSession session;
        ASSERT_NO_FATAL_FAILURE(session.startRecording());
        row.ask(*session.program);
        EXPECT_FALSE(session.program->waitForLine("saved ", 30000).isEmpty());
        EXPECT_TRUE(session.program->exitsCleanly(30000));
        session.expectOnePlayableRecording();
    }
}

// A finish that never comes (a save folder on a mount that stopped answering): a second
// request to end leaves at once, well before the quit's own limit, and every fragment written
// so far stays and plays.
TEST(Program, ASecondSignalWhileTheFinishHangsLeavesAtOnceKeepingTheFragments)
{
    RecordingSession session;
    ASSERT_NO_FATAL_FAILURE(session.launch());
    FixtureProcess& program = *session.program;
    program.send("hold finishes");
    ASSERT_EQ(program.nextLine(), u"holding"_s);
    ASSERT_NO_FATAL_FAILURE(session.record());
    // The first picture comes within five seconds of the start (or the recording stops), and a
    // fragment holds five seconds: by twelve, one is on disk.
    ASSERT_FALSE(program.waitForLine("elapsed 12", 60000).isEmpty());

    ::kill(pid_t(program.pid()), SIGTERM);
    ASSERT_FALSE(program.waitForLine("finish held", 30000).isEmpty());
    ::kill(pid_t(program.pid()), SIGTERM);
    EXPECT_TRUE(program.exitsCleanly(20000));
    session.expectOnePlayableRecording(false);
}

QString visibleQuickBar()
{
    return visibleWindow(u"^Quick Record$"_s);
}

// A window's place on the screen, frame left out.
QRect screenRect(const QString& id)
{
    QRect rect;
    const QString info = run(u"xwininfo"_s, { u"-id"_s, id });
    for (const QString& line : info.split(u'\n')) {
        const QString trimmed = line.trimmed();
        const QString value = trimmed.section(u':', 1).trimmed();
        if (trimmed.startsWith(u"Absolute upper-left X:"_s))
            rect.moveLeft(value.toInt());
        else if (trimmed.startsWith(u"Absolute upper-left Y:"_s))
            rect.moveTop(value.toInt());
        else if (trimmed.startsWith(u"Width:"_s))
            rect.setWidth(value.toInt());
        else if (trimmed.startsWith(u"Height:"_s))
            rect.setHeight(value.toInt());
    }
    return rect;
}

// The screen's area for windows, as the window manager announces it.
QRect workArea()
{
    // "_NET_WORKAREA(CARDINAL) = 0, 0, 1920, 1080, …"
    const QStringList values
        = run(u"xprop"_s, { u"-root"_s, u"_NET_WORKAREA"_s }).section(u'=', 1).split(u',', Qt::SkipEmptyParts);
    if (values.size() < 4)
        return {};
    return QRect(values[0].trimmed().toInt(), values[1].trimmed().toInt(), values[2].trimmed().toInt(),
        values[3].trimmed().toInt());
}

QString activeWindow()
{
    return run(u"xdotool"_s, { u"getactivewindow"_s }).trimmed();
}

// Clicks the middle of the program's shown control of that object name.
bool click(FixtureProcess& program, const QString& name)
{
    program.send("where " + name.toUtf8());
    const QStringList at = QString::fromUtf8(program.waitForLine("at ", 20000)).trimmed().split(u' ');
    if (at.size() != 3)
        return false;
    run(u"xdotool"_s, { u"mousemove"_s, at[1], at[2], u"click"_s, u"1"_s });
    return true;
}

TEST(Program, TheQuickHotKeyOpensTheBarOverTheWindowInFrontWhichItRecords)
{
    RecordingSession session;
    ASSERT_NO_FATAL_FAILURE(session.launch());
    FixtureProcess& program = *session.program;
    // The main window opens at launch; the fixture window is then put in front of it.
    ASSERT_FALSE(waitForMainWindow().isEmpty());
    const QString target = QString::number(session.target->id());
    run(u"xdotool"_s, { u"windowactivate"_s, u"--sync"_s, target });
    ASSERT_TRUE(waitUntil([&] { return activeWindow() == target; }, 20000));

    run(u"xdotool"_s, { u"key"_s, u"ctrl+alt+space"_s });
    QString bar;
    ASSERT_TRUE(waitUntil([&] { return !(bar = visibleQuickBar()).isEmpty(); }, 30000));
    // The window in front is the one chosen, and it keeps the keyboard.
    EXPECT_TRUE(waitUntil([&] {
        program.send("chosen");
        return program.waitForLine("chosen ", 20000).trimmed() == (u"chosen "_s + session.title).toUtf8();
    }, 30000));
    EXPECT_EQ(activeWindow(), target);
    // Centred, 70 pixels above the bottom of the screen's area for windows.
    const QRect area = workArea();
    ASSERT_FALSE(area.isEmpty());
    const QRect place = screenRect(bar);
    EXPECT_NEAR(place.center().x(), area.center().x(), 1);
    EXPECT_EQ(place.y() + place.height(), area.y() + area.height() - 70);

    ASSERT_TRUE(click(program, u"quick.record"_s));
    ASSERT_FALSE(program.waitForLine("state Recording", 30000).isEmpty());
    EXPECT_EQ(activeWindow(), target);
    ASSERT_FALSE(program.waitForLine("elapsed 1", 30000).isEmpty());
    ASSERT_TRUE(click(program, u"quick.stop"_s));
    ASSERT_FALSE(program.waitForLine("state Ready", 30000).isEmpty());
    // Saved: the bar goes.
    EXPECT_TRUE(waitUntil([] { return visibleQuickBar().isEmpty(); }, 30000));
    session.expectOnePlayableRecording();

    ::kill(pid_t(program.pid()), SIGTERM);
    EXPECT_TRUE(program.exitsCleanly(30000));
}

} // namespace
} // namespace bastovin
