// A recording through the recorder model with the real engine on the test desktop, from the
// pick of a window to the saved file on the clipboard and in a notification. Serial: the
// clipboard is the desktop's one.
#include "workflow/DesktopRecorder.h"

#include "common/FakeNotificationServer.h"
#include "common/MediaProbe.h"
#include "common/PrivateBus.h"
#include "model/Formatting.h"
#include "platform/desktop/NotificationCenter.h"
#include "workflow/WorkflowTexts.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

namespace bastovin::test {
namespace {

using namespace Qt::StringLiterals;
using State = RecorderState;
namespace texts = workflow::texts;

constexpr double kPause = 3.0;

// What another program reads from the clipboard as `target`.
QByteArray clipboardOfAnotherProgram(const QString& target)
{
    QProcess xclip;
    xclip.start(u"xclip"_s, { u"-o"_s, u"-selection"_s, u"clipboard"_s, u"-t"_s, target });
    // This process serves the clipboard: events must run while xclip asks.
    if (!waitUntil([&] { return xclip.state() == QProcess::NotRunning; }, 20000) || xclip.exitCode() != 0)
        return {};
    return xclip.readAllStandardOutput().trimmed();
}

TEST(RecorderOnTheDesktop, RecordsPausesResumesAndSavesAWindow)
{
    FixtureWindow window({ u"--title"_s, uniqueTitle(u"Recorded"_s), u"--size"_s, u"320x240"_s, u"--pattern"_s,
        u"square"_s });
    PrivateBus bus;
    FakeNotificationServer server(bus.address());
    ASSERT_TRUE(server.registered());
    NotificationCenter notifications(bus.connect());
    DesktopRecorder r(&notifications);
    r.set(keys::micEnabled, true);
    r.set(keys::copyToClipboard, true);
    ASSERT_TRUE(r.pick(window.id()));
    RecorderViewModel& model = *r.model;

    QElapsedTimer wall;
    wall.start();
    test::await(model.start());
    ASSERT_EQ(model.state(), State::recording()) << model.notice().value_or(Notice()).message.toStdString();

    ASSERT_TRUE(r.recordFor(2.0));
    // A pause is taken once the first frame is written.
    ASSERT_TRUE(waitUntil([&] {
        model.pause();
        return model.state() == State::paused();
    }));
    // The recorder's time began after `wall` and paused before this: standing still, it never
    // passes this mark, however late its ticks come on a busy machine.
    const double untilPause = wall.elapsed() / 1000.0;
    QElapsedTimer paused;
    paused.start();
    QSignalSpy ticks(&model, &RecorderViewModel::elapsedChanged);
    QTest::qWait(int(kPause * 1000)); // the pause itself, the recorder's ticks running
    ASSERT_TRUE(waitUntil([&] { return !ticks.isEmpty(); })) << "no tick while paused";
    // Counted on, the pause would add its seconds.
    EXPECT_LE(model.elapsed(), untilPause + 0.01) << "the time stands still while paused";
    model.resume();
    const double pausedFor = paused.elapsed() / 1000.0;
    ASSERT_TRUE(r.recordFor(1.0));
    test::await(model.stop());
    const double wallSeconds = wall.elapsed() / 1000.0;

    EXPECT_EQ(model.state(), State::idle());
    ASSERT_TRUE(model.notice());
    const Notice notice = *model.notice();
    EXPECT_EQ(notice.title, u"Recording saved"_s);
    ASSERT_TRUE(notice.fileURL);
    const QString path = *notice.fileURL;
    EXPECT_EQ(model.lastRecording(), path);
    EXPECT_EQ(QFileInfo(path).absolutePath(), r.saveFolder.defaultFolder());
    const QRegularExpression name(uR"(^Recording \d{4}-\d\d-\d\d \d\d\.\d\d\.\d\d\.mp4$)"_s);
    EXPECT_TRUE(name.match(QFileInfo(path).fileName()).hasMatch()) << path.toStdString();
    // "Recording … .mp4 · 00:03 · 1.2 MB": the recorded time (at least the 3 s asked for, more
    // when the machine is slow) and the file's size.
    EXPECT_GE(model.elapsed(), 3.0);
    const QString separator = QString::fromUtf16(summarySeparator);
    const QString summary = QFileInfo(path).fileName() + separator + formatDuration(model.elapsed()) + separator
        + formatByteCount(QFileInfo(path).size());
    ASSERT_TRUE(notice.message.startsWith(summary)) << notice.message.toStdString();
    // A loaded machine may make the recorder skip frames: then the notice says so, as a warning.
    const QString note = notice.message.mid(summary.size());
    const QRegularExpressionMatch skipped = QRegularExpression(uR"(\((\d+) frames skipped\))"_s).match(note);
    if (note.isEmpty()) {
        EXPECT_EQ(notice.kind, Notice::Kind::success);
    } else {
        ASSERT_TRUE(skipped.hasMatch()) << note.toStdString();
        EXPECT_EQ(note, texts::droppedFramesNote(skipped.captured(1).toInt()));
        EXPECT_EQ(notice.kind, Notice::Kind::warning);
    }
    EXPECT_EQ(r.finishedHooks, 1);

    // H.264 and AAC at 48 kHz in stereo; the recorded time is in the file, the pause is not.
    const QJsonObject probe = ffprobe(path,
        { u"-show_entries"_s, u"stream=codec_type,codec_name,sample_rate,channels:format=duration"_s });
    QStringList streams;
    for (const auto& value : probe.value(u"streams"_s).toArray()) {
        const QJsonObject stream = value.toObject();
        streams << stream.value(u"codec_name"_s).toString();
        if (stream.value(u"codec_type"_s).toString() == u"audio"_s) {
            EXPECT_EQ(stream.value(u"sample_rate"_s).toString(), u"48000"_s);
            EXPECT_EQ(stream.value(u"channels"_s).toInt(), 2);
        }
    }
    EXPECT_EQ(streams, (QStringList { u"h264"_s, u"aac"_s }));
    const double duration = probe.value(u"format"_s).toObject().value(u"duration"_s).toString().toDouble();
    EXPECT_GT(duration, 1.0) << "recorded " << model.elapsed() << " s";
    // Kept in, the pause would take the file to the whole time the recording ran. (The writer's
    // pause begins when it has taken the request: a margin of half the pause for its delay.)
    EXPECT_LT(duration, wallSeconds - pausedFor / 2) << "ran " << wallSeconds << " s, paused " << pausedFor << " s";

    // Another program reads the file from the clipboard.
    EXPECT_EQ(clipboardOfAnotherProgram(u"text/uri-list"_s), QUrl::fromLocalFile(path).toEncoded());

    // One notification, with the banner's summary and that the file was copied.
    ASSERT_TRUE(waitUntil([&] { return !server.notifications().isEmpty(); }, 10000));
    const QList<NotifyCall> posted = server.notifications();
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted[0].summary, u"Recording saved"_s);
    EXPECT_EQ(posted[0].body, summary + texts::copiedToClipboardSuffix);
}

} // namespace
} // namespace bastovin::test
