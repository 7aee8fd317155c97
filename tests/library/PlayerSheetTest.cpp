/*
 * Tests the player sheet from its playback rules up to the whole window. The rules and the
 * timeline run on a scripted player and ready-made media details, so positions are exact and no
 * file is read. The other tests play and export real clips through MediaVideoPlayer with the sound
 * off, waiting in the event loop for each change. In both, the model listens to the player's
 * signals and stops or seeks it, while the widgets show the model's state.
 */
#include "library/PlayerSheet.h"

#include "common/AwaitTask.h"
#include "common/MediaFixtures.h"
#include "library/ExportBar.h"
#include "library/MediaVideoPlayer.h"
#include "library/TrimTimeline.h"
#include "library/VideoSurface.h"

#include <QApplication>
#include <QDialog>
#include <QMouseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QVBoxLayout>
#include <QVideoFrame>
#include <QVideoSink>
#include <gtest/gtest.h>

using namespace bastovin;
using namespace bastovin::test;

namespace {

// The limit is generous because it only matters on failure: each wait ends as soon as its
// condition holds.
constexpr int kLimitMs = 180'000;
constexpr double kFrame = 1.0 / 30;

// A player whose position the test sets; it plays when told and reports every move.
class ScriptedPlayer : public VideoPlayer {
public:
    using VideoPlayer::VideoPlayer;
    void play() override { setPlaying(true); }
    void pause() override { setPlaying(false); }
    // Records the request before moving, so seeks lists what was asked of the player, while moves
    // the test makes through moveTo() stay out of it.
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
    // Each call makes a new widget without a parent, so the caller has to take ownership.
    QWidget* view() override { return new QWidget(); }

    void moveTo(double seconds)
    {
        // Stored before the signal goes out, so a slot that asks for position() gets the new
        // value. A slot may also call seek() from here, which nests a second positionChanged
        // inside the first.
        position_ = seconds;
        emit positionChanged(seconds);
    }
    void setPlaying(bool playing)
    {
        // Signals real changes only: pausing a paused player reports nothing.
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
    // A move has no button of its own, hence NoButton, while the held one is passed in the buttons
    // state. sendEvent() delivers before it returns, so the effect can be checked on the next
    // line.
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(widget->mapToGlobal(at)), Qt::NoButton, Qt::LeftButton,
        Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

// The futures are finished when returned, so loading needs no thread and no file, and a path such
// as "/nowhere.mp4" will do.
PlayerSheetModel::Environment tenSeconds()
{
    PlayerSheetModel::Environment environment;
    environment.describe = [](const QString&) {
        return QtFuture::makeReadyFuture(PlayerMedia { 10, 180, QStringLiteral("00:10") });
    };
    environment.thumbnails = [](const QString&, double, std::stop_token) {
        return QtFuture::makeReadyFuture(QList<QImage>());
    };
    return environment;
}

PlayerSheet::Environment silent(PlayerSheetModel::Environment model = {})
{
    PlayerSheet::Environment environment;
    environment.makePlayer = [](const QString& path, QObject* parent) -> VideoPlayer* {
        return new MediaVideoPlayer(path, { .sound = false }, parent);
    };
    environment.model = std::move(model);
    return environment;
}

// The sheet in a window-modal dialog over a main window, as the shell shows it.
struct ShownSheet {
    // Declared before the dialog, whose initializer takes its address. The dialog is its child and
    // the sheet is the dialog's, so destroying this window deletes both.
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
        // Unlike exec(), open() returns at once, so the test can go on driving the sheet.
        dialog->open();
    }
};

} // namespace

TEST(PlayerPlayback, StopsAtTheSelectionsEndAndWaitsAtItsStart)
{
    QTemporaryDir dir;
    const QString path = makeSource(dir.filePath(QStringLiteral("clip.mp4")), {});
    ASSERT_FALSE(path.isEmpty());
    MediaVideoPlayer player(path, { .sound = false });
    PlayerSheetModel model(path, &player, {});
    model.setStartT(1);
    model.setEndT(2);
    player.seek(1);
    model.appear();
    // Playback starts some time after appear(). Without this wait the next one would pass at once,
    // on a player that has not started yet.
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.isPlaying(); }, kLimitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !player.isPlaying(); }, kLimitMs));
    // The player is back at the start, 1, and not at the end, 2, where it stopped. The margin is
    // one frame, about 0.033 s, plus a millisecond for rounding.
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
    player.play();
    player.moveTo(1.5);
    EXPECT_EQ(model.playhead(), 0);
    EXPECT_TRUE(player.isPlaying());
    player.moveTo(2.0);
    EXPECT_FALSE(player.isPlaying());
    // Reaching 2.0 pauses the player and sends it back once. That seek reports a position of its
    // own, which must not set off another.
    EXPECT_EQ(player.seeks, std::vector<double> { 1.0 });
    EXPECT_EQ(model.playhead(), 0);

    // Paused past the end: nothing happens; the end of the file is an end too.
    player.moveTo(3.0);
    // Still the one seek from before: the stop rule acts only on a playing player.
    EXPECT_EQ(player.seeks.size(), 1u);
    model.setShowEditor(true);
    player.moveTo(4.0);
    EXPECT_EQ(model.playhead(), 4.0);
    player.play();
    // No position is reported after play(), so the signal alone has to pause the player and send
    // it to the start.
    emit player.endOfMedia();
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(player.seeks.back(), 1.0);
}

TEST(TrimTimeline, HandlesAreDraggedInTheTimelinesSpace)
{
    ScriptedPlayer player;
    PlayerSheetModel model(QStringLiteral("/nowhere.mp4"), &player, tenSeconds());
    test::await(model.loadMedia());
    ASSERT_EQ(model.duration(), 10);
    TrimTimeline timeline(model);
    // A width of 514 leaves a strip of 500 for ten seconds, or 50 pixels a second: at(4) is 200
    // pixels from the strip's left edge.
    timeline.resize(514, timeline.sizeHint().height());
    timeline.show();
    QSignalSpy seeks(&timeline, &TrimTimeline::seekRequested);
    const QRectF strip = timeline.stripRect();
    ASSERT_DOUBLE_EQ(strip.width(), 500);
    const int y = timeline.height() / 2;
    auto at = [&](double seconds) { return QPoint(int(strip.left() + seconds * 50), y); };

    // The start handle dragged past the end stops the minimum short of it.
    QTest::mousePress(&timeline, Qt::LeftButton, {}, at(0));
    // The strip ends at step 10, so the last two moves lie beyond it. The start is held at 9.7,
    // 0.3 short of the end.
    for (int step = 1; step <= 12; ++step)
        dragTo(&timeline, at(step));
    QTest::mouseRelease(&timeline, Qt::LeftButton, {}, at(12));
    EXPECT_DOUBLE_EQ(model.startT(), 10 - 0.3);
    ASSERT_FALSE(seeks.isEmpty());
    EXPECT_DOUBLE_EQ(seeks.last().at(0).toDouble(), 10 - 0.3);

    // The end handle is on top: a press where both are takes the end.
    model.setStartT(4);
    // Set after the start, which stood at 9.7: the other way round, the end would for a moment lie
    // before it.
    model.setEndT(6);
    QTest::mousePress(&timeline, Qt::LeftButton, {}, at(6));
    dragTo(&timeline, at(8));
    QTest::mouseRelease(&timeline, Qt::LeftButton, {}, at(8));
    EXPECT_DOUBLE_EQ(model.endT(), 8);
    EXPECT_DOUBLE_EQ(model.startT(), 4);

    // Left of the strip: the start stops at 0; a second drag starts from where the first ended.
    QTest::mousePress(&timeline, Qt::LeftButton, {}, at(4));
    dragTo(&timeline, QPoint(0, y));
    // Outside the widget altogether, as happens when a held drag leaves it. The start must stay at
    // 0 and not go negative.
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
    // The model takes a selection of 0.1 s as given, so it is the press on the handle that widens
    // it: 5 + 0.3 puts the end at 5.3.
    model.setEndT(5.1);
    seeks.clear();
    QTest::mousePress(&timeline, Qt::LeftButton, {}, at(5.1));
    EXPECT_DOUBLE_EQ(model.endT(), 5.3);
    // The press alone makes one seek, to the corrected end and not to the place pressed.
    ASSERT_EQ(seeks.size(), 1);
    EXPECT_DOUBLE_EQ(seeks.first().at(0).toDouble(), 5.3);
    QTest::mouseRelease(&timeline, Qt::LeftButton, {}, at(5.1));
    // Moves both handles 3 seconds, or 150 pixels, away from the click at 5, so that it lands on
    // the bare strip.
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
    // The details are read in the background, so the label is empty at first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !info->text().isEmpty(); }, kLimitMs));
    EXPECT_TRUE(info->text().startsWith(QStringLiteral("00:03 \u00B7 320 \u00D7 180 \u00B7 ")));

    // The picture is the recording's: its colour fills the middle of the view.
    auto* surface = sheet.findChild<VideoSurface*>();
    ASSERT_TRUE(surface);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !surface->picture().isNull(); }, kLimitMs));
    const QImage shot = sheet.grab().toImage();
    const QPoint middle = surface->mapTo(&sheet, surface->rect().center());
    // The grabbed image is in device pixels and the widget's point in logical ones: at a ratio of
    // 2, a point at (100, 50) is pixel (200, 100).
    const QColor colour = shot.pixelColor(middle * shot.devicePixelRatio());
    // Conversion to YUV and lossy encoding shift the colour a little, hence the margin of 12 on
    // each channel.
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
    // Catches the path the Play button hands over. The string is captured by reference, so it is
    // declared before the sheet and outlives it.
    environment.play = [&](const QString& file) { played = file; };
    ShownSheet shown(path, environment);
    PlayerSheet& sheet = *shown.sheet;
    auto* menuButton = sheet.findChild<QPushButton*>(QStringLiteral("export.menu"));
    // Each state of the export has its own page in this stack, so the checks below look inside
    // currentWidget() afresh after every change.
    auto* status = sheet.findChild<ExportBar*>()->findChild<QStackedWidget*>();
    ASSERT_TRUE(menuButton && status);
    // The menu is enabled once the recording's details are there, and the titles read below depend
    // on its height.
    ASSERT_TRUE(QTest::qWaitFor([&] { return menuButton->isEnabled(); }, kLimitMs));
    EXPECT_TRUE(status->currentWidget()->findChild<QLabel*>(QStringLiteral("export.note")));

    // The resolution titles know the recording's height.
    QStringList titles;
    for (QAction* action : menuButton->menu()->actions())
        titles << action->text();
    EXPECT_TRUE(titles.contains(QStringLiteral("1080p \u00B7 Full HD \u2014 upscaled")));
    EXPECT_TRUE(titles.contains(QStringLiteral("Trim")));

    // Keeps the exports short: only the first second is written.
    sheet.model().setEndT(1);
    sheet.model().startExport(exportChoices()[9]); // the smallest GIF
    // Checked without a wait: the bar must change within startExport() itself, so that no second
    // export can be asked for.
    EXPECT_FALSE(menuButton->isEnabled());
    EXPECT_TRUE(status->currentWidget()->findChild<QPushButton*>(QStringLiteral("export.cancel")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet.model().work(); }, 240'000));
    auto* saved = status->currentWidget()->findChild<QLabel*>(QStringLiteral("export.saved"));
    ASSERT_TRUE(saved) << sheet.model().errorText().toStdString();
    EXPECT_EQ(saved->text(), QStringLiteral("Saved Clip export.gif"));
    // A GIF gets no Play button, while the trimmed MP4 below does. isVisibleTo() asks whether the
    // button would show if the stack did, whatever the window's own state.
    EXPECT_FALSE(status->currentWidget()->findChild<QPushButton*>(QStringLiteral("export.play"))->isVisibleTo(status));

    sheet.model().startExport(exportChoices()[0]);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet.model().work(); }, 240'000));
    auto* play = status->currentWidget()->findChild<QPushButton*>(QStringLiteral("export.play"));
    ASSERT_TRUE(play && play->isVisibleTo(status));
    play->click();
    EXPECT_EQ(played, dir.filePath(QStringLiteral("Clip trimmed.mp4")));

    // Closing the sheet mid-export stops it, and its file goes.
    sheet.model().startExport(exportChoices()[5]);
    // The name the export would get in this folder, where nothing else holds it.
    const QString dest = dir.filePath(QStringLiteral("Clip 2160p HEVC.mp4"));
    shown.dialog->close();
    // Blocks until the pool's threads are idle but handles no events. The wait after it runs the
    // event loop, which lets the model learn that the job has ended, and only then is the file
    // looked for.
    QThreadPool::globalInstance()->waitForDone();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet.model().work(); }, kLimitMs));
    EXPECT_FALSE(QFileInfo::exists(dest));
}
