// The desktop's wallpaper where the running desktop keeps it, asked without holding up the
// caller's thread.
#include "platform/desktop/DesktopPicture.h"

#include "common/AwaitTask.h"
#include "common/Fixtures.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

namespace bastovin {
namespace {

using test::ScopedEnvironment;

// A program of the test's own named `name`, first on the path, that runs `body`.
class FakeProgram {
public:
    // Puts the program's folder before the existing path: the fake hides an installed program of
    // the same name, while the shell and its tools are still found.
    FakeProgram(const QString& name, const QByteArray& body)
        : path_("PATH", (bin_.path() + QStringLiteral(":") + qEnvironmentVariable("PATH")).toUtf8())
    {
        QFile script(bin_.filePath(name));
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\n" + body + "\n");
        // Closed before anyone runs it: buffered bytes must reach the disk, and Linux refuses to
        // execute a file that is still open for writing.
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

private:
    // Must stay above path_: members are initialised in the order they are declared, and path_ is
    // built from this folder's path.
    QTemporaryDir bin_;
    ScopedEnvironment path_;
};

QString writePicture(const QString& path)
{
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    EXPECT_TRUE(image.save(path, "PNG"));
    return path;
}

// Returns nothing because ASSERT_TRUE needs a void function; a failure ends only this helper, and
// the calling test goes on. Opening for writing empties an existing file, so each case replaces
// the settings of the one before.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A desktop of the test's choosing, with its own settings folder holding some pictures.
class DesktopPictureTest : public ::testing::Test {
protected:
    DesktopPictureTest()
        : config_("XDG_CONFIG_HOME", home_.path().toUtf8())
    {
        // The space, the # and the % each need escaping in a URL: the name becomes
        // my%20wall%20%231%20100%25.png. As a plain path it has to be taken as it stands.
        picture_ = writePicture(pictures_.filePath(QStringLiteral("my wall #1 100%.png")));
        // This file and the folder below both end in .png, so judging by the name alone would
        // wrongly accept them.
        notAPicture_ = pictures_.filePath(QStringLiteral("notes.png"));
        writeFile(notAPicture_, "just text");
        folder_ = pictures_.filePath(QStringLiteral("folder.png"));
        QDir().mkpath(folder_);
    }

    QString configFile(const QString& relative) const { return home_.filePath(relative); }
    QByteArray url(const QString& path) const { return QUrl::fromLocalFile(path).toEncoded(); }

    // The settings values to try, each with the picture it should give.
    struct Case {
        const char* what;
        QByteArray setting;
        // Empty when the setting must give no picture.
        std::optional<QString> picture;
    };
    std::vector<Case> cases() const
    {
        const QByteArray escaped = url(picture_);
        // Makes sure the first case really tests decoding: without these escapes the URL and the
        // path would hardly differ.
        EXPECT_TRUE(escaped.contains("%20") && escaped.contains("%23") && escaped.contains("%25"));
        // In the last case %00 decodes to a NUL inside the name. A C string would end there and
        // name the real picture, so a reader that misses it would return a picture where none is
        // expected.
        return {
            { "a file URL with escapes", escaped, picture_ },
            { "a plain path", picture_.toUtf8(), picture_ },
            { "a missing file", url(pictures_.filePath(QStringLiteral("gone.png"))), std::nullopt },
            { "a folder", url(folder_), std::nullopt },
            { "a file that is no picture", notAPicture_.toUtf8(), std::nullopt },
            { "a web address", "https://example.com/wall.png", std::nullopt },
            { "a relative path", "wall.png", std::nullopt },
            { "a URL hiding a NUL", escaped + "%00.png", std::nullopt },
        };
    }

    // Stays above config_, whose initialiser takes this folder's path.
    QTemporaryDir home_;
    QTemporaryDir pictures_;
    ScopedEnvironment config_;
    QString picture_;
    QString notAPicture_;
    QString folder_;
};

TEST_F(DesktopPictureTest, GnomeNamesItsPictureThroughItsSettingsProgram)
{
    // The variable is a list separated by colons, and GNOME is only its second entry here.
    const ScopedEnvironment desktop("XDG_CURRENT_DESKTOP", "ubuntu:GNOME");
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.what);
        // Any other arguments end the script with status 2 and no output, so a changed query shows
        // up as a missing picture. The value is printed in single quotes, as gsettings prints
        // strings, and the reader has to strip them.
        const FakeProgram settings(QStringLiteral("gsettings"),
            "[ \"$*\" = 'get org.gnome.desktop.background picture-uri' ] || exit 2\necho \"'"
                + c.setting + "'\"");
        EXPECT_EQ(test::await(desktopPicturePath()), c.picture);
    }
    const FakeProgram failing(QStringLiteral("gsettings"), "exit 1");
    EXPECT_FALSE(test::await(desktopPicturePath()));
}

TEST_F(DesktopPictureTest, PlasmaNamesItsPictureInItsDesktopSettings)
{
    const ScopedEnvironment desktop("XDG_CURRENT_DESKTOP", "KDE");
    const QString file = configFile(QStringLiteral("plasma-org.kde.plasma.desktop-appletsrc"));
    EXPECT_FALSE(test::await(desktopPicturePath())) << "no settings file";
    for (const Case& c : cases()) {
        // The key is written with spaces around its equals sign and stands between two others, so
        // finding it takes trimming and a search through the group.
        SCOPED_TRACE(c.what);
        // A panel first, whose settings are no wallpaper, then the desktop itself.
        writeFile(file,
            "[Containments][1][General]\nImage=" + url(notAPicture_)
                + "\n\n[Containments][2][Wallpaper][org.kde.image][General]\nFillMode=2\nImage = "
                + c.setting + "\nSlidePaths=/usr/share/wallpapers/\n");
        EXPECT_EQ(test::await(desktopPicturePath()), c.picture);
    }

    // With one screen's picture gone, another screen's still serves.
    writeFile(file,
        "[Containments][1][Wallpaper][org.kde.image][General]\nImage=file:///nonexistent/wall.png\n"
        "[Containments][7][Wallpaper][org.kde.image][General]\nImage="
            + url(picture_) + "\n");
    EXPECT_EQ(test::await(desktopPicturePath()), picture_);
}

TEST_F(DesktopPictureTest, XfceNamesItsPictureInItsChannelFile)
{
    const ScopedEnvironment desktop("XDG_CURRENT_DESKTOP", "XFCE");
    // Fails on purpose, so that the answer has to come from the channel file, and an xfconf-query
    // installed on the machine cannot give its own.
    const FakeProgram noDaemon(QStringLiteral("xfconf-query"), "exit 1");
    const QString file = configFile(QStringLiteral("xfce4/xfconf/xfce-perchannel-xml/xfce4-desktop.xml"));
    EXPECT_FALSE(test::await(desktopPicturePath())) << "no settings file";
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.what);
        // The value goes into an XML attribute, where characters such as & and quotes must be
        // escaped.
        QString value = QString::fromUtf8(c.setting).toHtmlEscaped();
        // workspace1 comes first in the file and holds a good picture, but the expected answer
        // follows workspace0. With a missing file set for workspace0, for example, the result is
        // none, not the picture of workspace1.
        writeFile(file,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<channel name=\"xfce4-desktop\" version=\"1.0\">\n"
            " <property name=\"backdrop\" type=\"empty\">\n  <property name=\"screen0\" type=\"empty\">\n"
            "   <property name=\"monitorVirtual-1\" type=\"empty\">\n"
            "    <property name=\"workspace1\" type=\"empty\">\n"
            "     <property name=\"last-image\" type=\"string\" value=\""
                + url(picture_)
                + "\"/>\n    </property>\n"
                  "    <property name=\"workspace0\" type=\"empty\">\n"
                  "     <property name=\"color-style\" type=\"int\" value=\"0\"/>\n"
                  "     <property name=\"last-image\" type=\"string\" value=\""
                + value.toUtf8() + "\"/>\n    </property>\n   </property>\n  </property>\n </property>\n</channel>\n");
        EXPECT_EQ(test::await(desktopPicturePath()), c.picture);
    }
}

TEST_F(DesktopPictureTest, XfceAsksItsSettingsDaemonFirst)
{
    const ScopedEnvironment desktop("XDG_CURRENT_DESKTOP", "XFCE");
    const QString file = configFile(QStringLiteral("xfce4/xfconf/xfce-perchannel-xml/xfce4-desktop.xml"));
    // The saved file names a picture that does not exist, so only the daemon's answer can lead to
    // the expected one.
    writeFile(file, "<channel name=\"xfce4-desktop\"><property name=\"backdrop\"><property name=\"screen0\">"
                    "<property name=\"monitor0\"><property name=\"workspace0\"><property name=\"last-image\" "
                    "type=\"string\" value=\"/nonexistent/saved.png\"/></property></property></property>"
                    "</property></channel>");
    // The first monitor's live picture is missing, so the second one's has to serve. Its path
    // contains spaces: the value is all that follows the padding after the property name, and
    // cutting at each space would end it at "my".
    const FakeProgram daemon(QStringLiteral("xfconf-query"),
        "[ \"$*\" = '-c xfce4-desktop -l -v' ] || exit 2\n"
        "echo '/backdrop/screen0/monitor0/workspace0/color-style    0'\n"
        "echo '/backdrop/screen0/monitor0/workspace0/last-image     /nonexistent/live.png'\n"
        "echo '/backdrop/screen0/monitorHDMI-1/workspace0/last-image "
            + picture_.toUtf8() + "'\n");
    EXPECT_EQ(test::await(desktopPicturePath()), picture_);
}

// Any other desktop gives no picture (the caller then offers the file dialog), whatever
// settings the known desktops left behind.
TEST_F(DesktopPictureTest, OtherDesktopsNameNoPicture)
{
    // Both sources name a good picture, so any answer below would mean that the desktop's name was
    // not heeded.
    writeFile(configFile(QStringLiteral("plasma-org.kde.plasma.desktop-appletsrc")),
        "[Containments][1][Wallpaper][org.kde.image][General]\nImage=" + url(picture_) + "\n");
    const FakeProgram settings(QStringLiteral("gsettings"), "echo \"'" + url(picture_) + "'\"");
    for (const char* name : { "", "sway", "Hyprland:wlroots" }) {
        SCOPED_TRACE(name);
        const ScopedEnvironment desktop("XDG_CURRENT_DESKTOP", name);
        EXPECT_FALSE(test::await(desktopPicturePath()));
    }
}

// A settings program that never answers gives no wallpaper after a while, and this thread
// goes on with its events meanwhile.
TEST(DesktopPicture, ASettingsProgramThatHangsHoldsNothingUp)
{
    const ScopedEnvironment desktop("XDG_CURRENT_DESKTOP", "GNOME");
    // With exec the shell becomes the sleep itself, so ending the started process leaves no child
    // behind that keeps its output open.
    const FakeProgram hung(QStringLiteral("gsettings"), "exec sleep 60");
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    // The timer fires only while this thread handles events. Had the call blocked until the
    // program was given up, ticks would still be 0.
    timer.start(50);
    EXPECT_FALSE(test::await(desktopPicturePath()));
    EXPECT_GT(ticks, 0);
}

} // namespace
} // namespace bastovin
