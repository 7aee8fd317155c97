/*
 * Checks how a window is traced to an installed application and how that application gets its
 * category. The fixture writes desktop files into a user and a system folder, adds a few process
 * entries to a fake /proc, and builds a DesktopEntries over the folders. The tests look entries up
 * by id, classify them, and hand window properties to an ApplicationIdentifier, which combines
 * those entries with the process files. The last test uses the machine's own desktop files instead
 * of the fixture.
 */
#include "platform/desktop/ApplicationIdentity.h"

#include "common/TestDesktop.h"
#include "platform/desktop/AppCategories.h"
#include "platform/desktop/DesktopEntries.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace bastovin;

namespace {

// Creates the parent folders first, because QFile does not. A failed ASSERT here leaves only this
// helper; the failure is recorded and the caller carries on.
void writeFile(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

QByteArray desktopFile(const char* name, const char* categories, const char* exec,
    const char* wmClass = nullptr, const char* extra = "")
{
    // The extra text goes in before the action group, so a key such as Hidden=true applies to the
    // entry itself. It has to end with a newline, or the next key would join its line.
    QByteArray text = "[Desktop Entry]\nType=Application\nName=" + QByteArray(name) + "\nExec=" + exec
        + "\nCategories=" + categories + "\n" + extra;
    if (wmClass)
        text += "StartupWMClass=" + QByteArray(wmClass) + "\n";
    // The action group has its own Name and Exec. A parser that read past the main group would
    // return these instead of the real ones.
    return text + "\n[Desktop Action new]\nName=Not the name\nExec=other\n";
}

// Two application folders (a user one that overrides a system one) and a fake /proc.
class ApplicationIdentityTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        const QString user = root.filePath(QStringLiteral("user/applications"));
        const QString system = root.filePath(QStringLiteral("system/applications"));
        writeFile(system + QStringLiteral("/chromium.desktop"),
            desktopFile("Chromium Web Browser", "Network;WebBrowser;", "/usr/bin/chromium %U", "chromium"));
        writeFile(system + QStringLiteral("/debian-xterm.desktop"),
            desktopFile("XTerm", "System;TerminalEmulator;", "xterm", "XTerm"));
        writeFile(
            system + QStringLiteral("/vim.desktop"), desktopFile("Vim", "Utility;TextEditor;", "vim %F"));
        // The program name has to be found behind env, an assignment and quotes around a path with
        // a space. The result is "ed bin", the last part of that path.
        writeFile(system + QStringLiteral("/editor.desktop"),
            desktopFile("Editor", "TextEditor;Development;IDE;", "env A=1 \"/opt/ed/ed bin\" %f"));
        writeFile(system + QStringLiteral("/game.desktop"), desktopFile("Game", "Game;", "game"));
        writeFile(system + QStringLiteral("/hidden.desktop"), desktopFile("Shown", "Office;", "hidden"));
        writeFile(user + QStringLiteral("/hidden.desktop"),
            desktopFile("Hidden", "Office;", "hidden", nullptr, "Hidden=true\n"));
        // A file in a subfolder gets an id with a dash for the slash: vendor/tool.desktop is found
        // as vendor-tool.
        writeFile(system + QStringLiteral("/vendor/tool.desktop"),
            desktopFile("Vendor Tool", "Graphics;", "vtool"));
        writeFile(system + QStringLiteral("/org.example.Viewer.desktop"),
            desktopFile("Viewer", "AudioVideo;Player;", "viewer"));
        writeFile(user + QStringLiteral("/vim.desktop"), desktopFile("My Vim", "Development;", "vim"));
        // Not an application, so looking up its id must find nothing.
        writeFile(system + QStringLiteral("/link.desktop"), "[Desktop Entry]\nType=Link\nName=L\nURL=x\n");
        // The order is the precedence: the user's folder comes before the system one. The third
        // folder does not exist and must do no harm.
        entries = std::make_unique<DesktopEntries>(
            QStringList { user, system, root.filePath(QStringLiteral("missing")) });

        // Each process offers a different clue: 100 has an application id in its Flatpak scope
        // name, 101 only a command line, and 102 only the link to its program.
        proc = root.filePath(QStringLiteral("proc"));
        writeFile(proc + QStringLiteral("/100/cgroup"),
            "0::/user.slice/user-0.slice/user@0.service/app.slice/"
            "app-flatpak-org.example.Viewer-4242.scope\n");
        writeFile(proc + QStringLiteral("/101/cgroup"), "0::/user.slice/session-2.scope\n");
        // The length is passed because the arguments are separated by NUL bytes, which would end a
        // plain C string. It is 14 + 1 + 6 + 1 = 22, counting both NULs.
        writeFile(proc + QStringLiteral("/101/cmdline"), QByteArray("/opt/ed/ed bin\0--flag\0", 22));
        writeFile(proc + QStringLiteral("/102/cgroup"), "0::/user.slice/session-2.scope\n");
        QDir().mkpath(proc + QStringLiteral("/102"));
        // A symbolic link can be made without its target. The expected name, thingd, is the last
        // part of the target path.
        ASSERT_EQ(::symlink("/usr/lib/thing/thingd",
                      QFile::encodeName(proc + QStringLiteral("/102/exe")).constData()),
            0);
    }

    QTemporaryDir root;
    QString proc;
    std::unique_ptr<DesktopEntries> entries;
};

} // namespace

TEST_F(ApplicationIdentityTest, DesktopFilesAreFoundByIdInPrecedenceOrder)
{
    // Ends the test on a null result, before the next line uses the pointer.
    ASSERT_TRUE(entries->find(QStringLiteral("vim")));
    EXPECT_EQ(entries->find(QStringLiteral("vim"))->name, QStringLiteral("My Vim")); // the user's file wins
    EXPECT_EQ(entries->find(QStringLiteral("hidden")), nullptr); // Hidden=true hides the system file too
    ASSERT_TRUE(entries->find(QStringLiteral("vendor-tool")));
    EXPECT_EQ(entries->find(QStringLiteral("vendor-tool"))->name, QStringLiteral("Vendor Tool"));
    EXPECT_EQ(entries->find(QStringLiteral("link")), nullptr);
    ASSERT_TRUE(entries->find(QStringLiteral("editor")));
    EXPECT_EQ(entries->find(QStringLiteral("editor"))->execName, QStringLiteral("ed bin"));
    EXPECT_EQ(entries->find(QStringLiteral("chromium"))->categories,
        (QStringList { QStringLiteral("Network"), QStringLiteral("WebBrowser") }));
}

TEST_F(ApplicationIdentityTest, CategoriesComeFromTheDesktopFile)
{
    // The result is other both for an id without a usable file and for a file whose categories fit
    // no group, such as Game.
    const std::pair<const char*, AppCategory> cases[] = {
        { "chromium", AppCategory::browsers }, { "debian-xterm", AppCategory::developer },
        { "editor", AppCategory::developer }, // several categories: the highest precedence wins
        { "game", AppCategory::other }, { "hidden", AppCategory::other },
        { "vendor-tool", AppCategory::creative }, { "org.example.Viewer", AppCategory::media },
        { "no-such-app", AppCategory::other },
        { "com.google.Chrome", AppCategory::browsers }, // no file, but a known prefix
    };
    for (const auto& [id, category] : cases)
        EXPECT_EQ(classifyApplication(QString::fromLatin1(id), *entries), category) << id;
}

TEST_F(ApplicationIdentityTest, WindowsAreNamedAfterTheirApplication)
{
    struct Case {
        WindowIdentity window;
        ApplicationInfo expected;
    };
    // Rows leave fields empty to force a later clue. An application id is kept even when no file
    // has it, as with org.gnome.Maps. The instance "chromium (/tmp/profile)" is cut before the
    // bracket. "xterm" reaches debian-xterm, whose StartupWMClass is XTerm. For process 102 the
    // class Thing comes before the program name thingd, and with no clue at all the result is
    // "unknown".
    const Case cases[] = {
        { { QStringLiteral("org.gnome.Maps"), {}, QStringLiteral("maps"), QStringLiteral("Maps"), 0 },
            { QStringLiteral("org.gnome.Maps"), QStringLiteral("Maps") } },
        { { {}, QStringLiteral("/usr/share/applications/vim.desktop"), {}, {}, 0 },
            { QStringLiteral("vim"), QStringLiteral("My Vim") } },
        { { {}, {}, QStringLiteral("chromium"), QStringLiteral("Chromium"), 0 },
            { QStringLiteral("chromium"), QStringLiteral("Chromium Web Browser") } },
        { { {}, {}, QStringLiteral("chromium (/tmp/profile)"), QStringLiteral("Chromium"), 0 },
            { QStringLiteral("chromium"), QStringLiteral("Chromium Web Browser") } },
        { { {}, {}, QStringLiteral("xterm"), QStringLiteral("XTerm"), 0 },
            { QStringLiteral("debian-xterm"), QStringLiteral("XTerm") } },
        { { {}, {}, QStringLiteral("Vim"), QStringLiteral("Gvim"), 0 },
            { QStringLiteral("vim"), QStringLiteral("My Vim") } }, // desktop id equal to the class, any case
        { { {}, {}, QStringLiteral("viewer"), QStringLiteral("Viewer"), 100 },
            { QStringLiteral("org.example.Viewer"), QStringLiteral("Viewer") } }, // Flatpak scope
        { { {}, {}, {}, {}, 101 },
            { QStringLiteral("editor"), QStringLiteral("Editor") } }, // the program's Exec= name
        { { {}, {}, QStringLiteral("thing"), QStringLiteral("Thing"), 102 },
            { QStringLiteral("Thing"), QStringLiteral("Thing") } },
        { { {}, {}, {}, {}, 102 }, { QStringLiteral("thingd"), QStringLiteral("thingd") } },
        { { {}, {}, {}, {}, 0 }, { QStringLiteral("unknown"), QStringLiteral("unknown") } },
    };
    // The fixture's folder replaces /proc, so ids 100 to 102 cannot be mixed up with running
    // processes.
    const ApplicationIdentifier identifier(*entries, proc);
    for (const Case& c : cases) {
        EXPECT_EQ(identifier.identify(c.window).id, c.expected.id) << c.window.wmClassInstance.toStdString();
        EXPECT_EQ(identifier.identify(c.window).name, c.expected.name)
            << c.window.wmClassInstance.toStdString();
    }
}

TEST(DesktopEntriesSystem, InstalledChromiumIsABrowser)
{
    // The calls below take no entries from the fixture, so their result depends on this file being
    // installed.
    if (!QFile::exists(QStringLiteral("/usr/share/applications/chromium.desktop")))
        BASTOVIN_SKIP_UNLESS_KNOWN(test::onTestDesktop(), "Chromium is not installed");
    EXPECT_EQ(cachedAppCategory(QStringLiteral("chromium")), AppCategory::browsers);
    EXPECT_EQ(identifyApplication({ {}, {}, QStringLiteral("chromium"), QStringLiteral("Chromium"), 0 }).id,
        QStringLiteral("chromium"));
}
