// The Recordings page as the shell builds it, over the application model.

#include "ShellHarness.h"
#include "common/AwaitTask.h"
#include "engine/WriterTestSupport.h"
#include "library/RecordingRow.h"
#include "library/RecordingsView.h"
#include "library/StorageSummary.h"
#include "shell/ShellPages.h"
#include "ui/Motion.h"
#include "workflow/EngineAdapters.h"

#include <QAbstractButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace bastovin;
using namespace bastovin::test;
using namespace Qt::StringLiterals;

namespace {

// Feeds the writer the pictures and sound of seconds [from, to) as fast as it takes them.
void feed(WriterService& writer, const ManualClock& clock, int from, int to)
{
    constexpr int fps = 30;
    for (int i = from * fps; i < to * fps; ++i) {
        const std::int64_t pts = std::int64_t(i) * kSec / fps;
        clock.set(pts);
        const VideoFrame frame = noiseFrame(96, 64, unsigned(i), pts);
        const AudioBuffer sound = soundBuffer(1600, pts, [](std::int64_t k) { return float(0.2 * std::sin(k * 0.05)); });
        writer.queue().sync([&] {
            writer.waitUntilReadyForVideo();
            writer.appendVideo(frame);
            writer.appendAudio(sound, AudioSource::App);
        });
    }
}

std::unique_ptr<QWidget> recordingsPage(shell::AppModel& model)
{
    ui::motion::setEnabled(false);
    std::unique_ptr<QWidget> page(shell::PageFactories::standard().recordings(model, nullptr));
    page->resize(900, 700);
    page->show();
    return page;
}

} // namespace

// While a recording is written, the storage card counts its file, which grows, and the list
// leaves it out.
TEST(RecordingsPage, CountsTheRecordingInProgress)
{
    AppHarness app;
    shell::AppModel& model = app.start();
    app.addRecording(u"Earlier.mp4"_s);
    const std::unique_ptr<QWidget> page = recordingsPage(model);
    auto* view = qobject_cast<RecordingsView*>(page.get());
    ASSERT_TRUE(view);
    QTRY_COMPARE_WITH_TIMEOUT(int(view->rows().size()), 1, 10000);
    StorageSummary* card = view->storageSummary();
    const qint64 listed = card->recordingsBytes();

    ManualClock clock;
    WriterEnvironment environment;
    environment.hostNow = clock.fn();
    const QString path = QDir(app.saveFolder.defaultFolder()).filePath(u"Recording now.mp4"_s);
    auto writer = WriterService::create(writerConfig(path, 96, 64, 30, true), environment);
    writer->start();
    // The recorder holds a stand-in session for the file the real writer grows.
    WriterConfiguration recorded;
    recorded.outputURL = path;
    RecorderTestAccess::recordingBegan(model.recorder(), std::make_shared<FakeRecordingSession>(recorded));

    // A fragment is written every few seconds of recording; the card follows on its own tick.
    feed(*writer, clock, 0, 8);
    QTRY_VERIFY_WITH_TIMEOUT(card->recordingsBytes() > listed, 30000);
    const qint64 first = card->recordingsBytes();
    feed(*writer, clock, 8, 16);
    QTRY_VERIFY_WITH_TIMEOUT(card->recordingsBytes() > first, 30000);
    EXPECT_EQ(card->recordingCount(), 1);
    EXPECT_EQ(model.recordings().items().size(), 1);

    await(model.recorder().stop());
    EXPECT_EQ(await(writer->finish()), path);
}

// Choose a window on the empty page switches the main window to the window picker; a double
// click on a row opens the player sheet's item and asks for the main window.
TEST(RecordingsPage, LeadsToTheWindowsAndThePlayer)
{
    AppHarness app;
    shell::AppModel& model = app.start();
    model.setSelection(shell::SidebarItem::recordings);
    {
        const std::unique_ptr<QWidget> page = recordingsPage(model);
        auto* choose = page->findChild<QAbstractButton*>(u"recordings.chooseWindow"_s);
        ASSERT_TRUE(choose);
        QTRY_VERIFY_WITH_TIMEOUT(choose->isVisibleTo(page.get()), 10000);
        QTest::mouseClick(choose, Qt::LeftButton);
        EXPECT_EQ(model.selection(), shell::SidebarItem::windows);
    }

    const QString path = app.addRecording(u"Take.mp4"_s);
    const std::unique_ptr<QWidget> page = recordingsPage(model);
    auto* view = qobject_cast<RecordingsView*>(page.get());
    QTRY_COMPARE_WITH_TIMEOUT(int(view->rows().size()), 1, 10000);
    const int presented = app.presented;
    RecordingRow* row = view->rows()[0];
    QTest::mouseDClick(row, Qt::LeftButton, {}, QPoint(60, row->height() / 2));
    ASSERT_TRUE(model.playerItem().has_value());
    EXPECT_EQ(model.playerItem()->url, PlayerItem::forFile(path).url);
    EXPECT_EQ(app.presented, presented + 1);
}
