// The quick-record bar on the test desktop, which has no compositing manager: the bar's window
// is cut to its card, so it shows and takes clicks where the card is, and a real click on its
// Record button starts a recording. Serial: it clicks on the shared desktop.
#include "common/AwaitTask.h"
#include "common/FakeHotKeyGrabber.h"
#include "common/Fixtures.h"
#include "model/CropMemory.h"
#include "model/SaveFolder.h"
#include "model/SettingsKeys.h"
#include "model/SettingsStore.h"
#include "platform/desktop/NotificationCenter.h"
#include "platform/desktop/PathBookmarks.h"
#include "shell/AppModel.h"
#include "shell/QuickRecordController.h"
#include "shell/QuickRecordPanel.h"
#include "shell/QuickRecordView.h"
#include "workflow/RecorderViewModel.h"
#include "workflow/RecorderWindows.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace bastovin::test {
namespace {

using namespace Qt::StringLiterals;
using Kind = RecorderState::Kind;

// A recording starts, and its file is finished, in well under these on a loaded machine.
constexpr int kStartMs = 60000;

// The shape the X server holds for a window (xwininfo's "Window shape extents"), in its pixels
// and the window's own coordinates; empty for a window without one.
QRect boundingShape(quint32 window)
{
    const QString info = run(u"xwininfo"_s, { u"-shape"_s, u"-id"_s, QString::number(window) });
    const QRegularExpression extents(u"Window shape extents:\\s*(\\d+)x(\\d+)([+-]\\d+)([+-]\\d+)"_s);
    const QRegularExpressionMatch match = extents.match(info);
    if (!match.hasMatch())
        return {};
    return { match.captured(3).toInt(), match.captured(4).toInt(), match.captured(1).toInt(), match.captured(2).toInt() };
}

TEST(QuickRecordBar, WithoutACompositorItIsCutToItsCardAndTakesARealClick)
{
    const QString title = uniqueTitle(u"Quick bar target"_s);
    FixtureWindow target({ u"--title"_s, title, u"--size"_s, u"320x240"_s, u"--pos"_s, u"60,60"_s });

    QTemporaryDir folder;
    SettingsStore settings(folder.filePath(u"settings.json"_s));
    PathBookmarks bookmarks;
    SaveFolder saveFolder(settings, bookmarks, folder.filePath(u"Bastovin"_s), folder.path());
    CropMemory crops(settings);
    NotificationCenter notifications;
    QDir().mkpath(saveFolder.defaultFolder());
    settings.set(keys::countdownEnabled, false);
    settings.set(keys::notifyOnFinish, false);
    shell::AppModel::Services services = shell::AppModel::Services::forDesktop(settings, saveFolder, crops, notifications, [] { });
    services.grabber = std::make_unique<FakeHotKeyGrabber>();
    shell::AppModel model(std::move(services));
    RecorderViewModel& recorder = model.recorder();

    ASSERT_TRUE(waitUntil([&] {
        test::await(recorder.catalogue().refreshWindows());
        for (const CaptureWindow& window : recorder.catalogue().windows())
            if (window.title == title) {
                recorder.catalogue().selectWindow(window);
                return true;
            }
        return false;
    }, kStartMs));

    shell::QuickRecordController controller(
        model, shell::QuickRecordController::Environment::forDesktop(model.crops(), model.areaSelector()));
    controller.present();
    shell::QuickRecordPanel* panel = controller.panel();
    ASSERT_NE(panel, nullptr);
    ASSERT_FALSE(panel->isTranslucent()) << "the test desktop has no compositing manager";
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    const auto id = static_cast<quint32>(panel->winId());

    // The window's shape is its card: the content as laid out, less the room for the shadow.
    const QRect card = controller.view()->cardRect().translated(controller.view()->pos());
    ASSERT_GT(card.width(), 200) << "the bar is laid out";
    EXPECT_TRUE(waitUntil([&] { return boundingShape(id) == card; }))
        << run(u"xwininfo"_s, { u"-shape"_s, u"-id"_s, QString::number(id) }).toStdString() << "card " << card.width()
        << "x" << card.height() << "+" << card.x() << "+" << card.y();

    // A click of the real pointer on Record starts the recording.
    auto* record = controller.view()->findChild<QWidget*>(u"quick.record"_s);
    ASSERT_NE(record, nullptr);
    ASSERT_TRUE(record->isEnabled());
    const QPoint middle = record->mapToGlobal(record->rect().center());
    run(u"xdotool"_s, { u"mousemove"_s, QString::number(middle.x()), QString::number(middle.y()), u"click"_s, u"1"_s });
    ASSERT_TRUE(waitUntil([&] { return recorder.state().is(Kind::recording); }, kStartMs))
        << recorder.notice().value_or(Notice()).message.toStdString();
    // Stopped once something is written: a recording without a picture is not kept.
    ASSERT_TRUE(waitUntil([&] { return recorder.fileSize() > 0; }, kStartMs));
    test::await(recorder.stop());
    EXPECT_TRUE(waitUntil([&] { return recorder.state().is(Kind::idle); }, kStartMs));
    EXPECT_TRUE(recorder.lastRecording().has_value());
    controller.hide();
}

} // namespace
} // namespace bastovin::test
