// The desktop's wallpaper as its settings program names it, asked without holding up the
// caller's thread.
#include "platform/desktop/DesktopPicture.h"

#include "common/AwaitTask.h"
#include "common/Fixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

namespace bastovin {
namespace {

using test::ScopedEnvironment;

// A settings program of the test's own, first on the path, that runs `body`.
class FakeSettingsProgram {
public:
    explicit FakeSettingsProgram(const QByteArray& body)
        : path_("PATH", (bin_.path() + QStringLiteral(":") + qEnvironmentVariable("PATH")).toUtf8())
    {
        QFile script(bin_.filePath(QStringLiteral("gsettings")));
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\n" + body + "\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString folder() const { return bin_.path(); }

private:
    QTemporaryDir bin_;
    ScopedEnvironment path_;
};

TEST(DesktopPicture, TheFileTheDesktopNames)
{
    QTemporaryDir pictures;
    const QString picture = pictures.filePath(QStringLiteral("my wall.jpg"));
    QFile file(picture);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("a picture");
    file.close();
    const FakeSettingsProgram settings("echo \"'" + QUrl::fromLocalFile(picture).toEncoded() + "'\"");
    EXPECT_EQ(test::await(desktopPicturePath()), picture);

    const FakeSettingsProgram missing("echo \"'file:///nonexistent/wall.jpg'\"");
    EXPECT_FALSE(test::await(desktopPicturePath()));
    const FakeSettingsProgram failing("exit 1");
    EXPECT_FALSE(test::await(desktopPicturePath()));
}

// A settings program that never answers gives no wallpaper after a while, and this thread
// goes on with its events meanwhile.
TEST(DesktopPicture, ASettingsProgramThatHangsHoldsNothingUp)
{
    const FakeSettingsProgram hung("exec sleep 60");
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(50);
    EXPECT_FALSE(test::await(desktopPicturePath()));
    EXPECT_GT(ticks, 0);
}

} // namespace
} // namespace bastovin
