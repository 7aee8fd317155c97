// The copied file read back by another program through the X clipboard. Serial: the
// clipboard belongs to the whole desktop.
#include "common/Fixtures.h"
#include "platform/desktop/ClipboardFiles.h"

#include <QProcess>
#include <QUrl>
#include <gtest/gtest.h>

namespace bastovin {
namespace {

using namespace Qt::StringLiterals;
using test::waitUntil;

// What another program reads from the clipboard for `target`. This program serves the
// clipboard itself, so it keeps handling events while the other one reads.
QString readClipboard(const QString& target)
{
    QProcess xclip;
    xclip.start(u"xclip"_s, { u"-o"_s, u"-selection"_s, u"clipboard"_s, u"-t"_s, target });
    const bool done = waitUntil([&] { return xclip.state() == QProcess::NotRunning; }, 20000);
    EXPECT_TRUE(done && xclip.exitCode() == 0) << target.toStdString() << ": "
                                               << xclip.readAllStandardError().toStdString();
    return QString::fromUtf8(xclip.readAllStandardOutput());
}

TEST(ClipboardFiles, AnotherProgramReadsTheFileAsURLAsFileAndAsText)
{
    const QString path = u"/tmp/Bastovin clips/Recording 2024-05-01 10.00.00.mp4"_s;
    const QString url = u"file:///tmp/Bastovin%20clips/Recording%202024-05-01%2010.00.00.mp4"_s;
    copyFileToClipboard(path);

    EXPECT_EQ(readClipboard(u"text/uri-list"_s).trimmed(), url);
    EXPECT_EQ(readClipboard(u"x-special/gnome-copied-files"_s), u"copy\n"_s + url);
    EXPECT_EQ(readClipboard(u"UTF8_STRING"_s), path);
    EXPECT_EQ(readClipboard(u"text/plain"_s), path);
}

} // namespace
} // namespace bastovin
