#include "platform/desktop/ApplicationIdentity.h"

#include "platform/desktop/AppCategories.h"
#include "platform/desktop/DesktopEntries.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace bastovin;

namespace {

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
    QByteArray text = "[Desktop Entry]\nType=Application\nName=" + QByteArray(name) + "\nExec=" + exec
        + "\nCategories=" + categories + "\n" + extra;
    if (wmClass)
        text += "StartupWMClass=" + QByteArray(wmClass) + "\n";
    return text + "\n[Desktop Action new]\nName=Not the name\nExec=other\n";
}

// Two application folders (a user one that overrides a system one) and a fake /proc.
class ApplicationIdentityTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        const QString user = root.filePath("user/applications");
        const QString system = root.filePath("system/applications");
        writeFile(system + "/chromium.desktop",
            desktopFile("Chromium Web Browser", "Network;WebBrowser;", "/usr/bin/chromium %U", "chromium"));
        writeFile(system + "/debian-xterm.desktop",
            desktopFile("XTerm", "System;TerminalEmulator;", "xterm", "XTerm"));
        writeFile(system + "/vim.desktop", desktopFile("Vim", "Utility;TextEditor;", "vim %F"));
        writeFile(system + "/editor.desktop",
            desktopFile("Editor", "TextEditor;Development;IDE;", "env A=1 \"/opt/ed/ed bin\" %f"));
        writeFile(system + "/game.desktop", desktopFile("Game", "Game;", "game"));
        writeFile(system + "/hidden.desktop", desktopFile("Shown", "Office;", "hidden"));
        writeFile(
            user + "/hidden.desktop", desktopFile("Hidden", "Office;", "hidden", nullptr, "Hidden=true\n"));
        writeFile(system + "/vendor/tool.desktop", desktopFile("Vendor Tool", "Graphics;", "vtool"));
        writeFile(
            system + "/org.example.Viewer.desktop", desktopFile("Viewer", "AudioVideo;Player;", "viewer"));
        writeFile(user + "/vim.desktop", desktopFile("My Vim", "Development;", "vim"));
        writeFile(system + "/link.desktop", "[Desktop Entry]\nType=Link\nName=L\nURL=x\n");
        entries = std::make_unique<DesktopEntries>(QStringList { user, system, root.filePath("missing") });

        proc = root.filePath("proc");
        writeFile(proc + "/100/cgroup",
            "0::/user.slice/user-0.slice/user@0.service/app.slice/"
            "app-flatpak-org.example.Viewer-4242.scope\n");
        writeFile(proc + "/101/cgroup", "0::/user.slice/session-2.scope\n");
        writeFile(proc + "/101/cmdline", QByteArray("/opt/ed/ed bin\0--flag\0", 22));
        writeFile(proc + "/102/cgroup", "0::/user.slice/session-2.scope\n");
        QDir().mkpath(proc + "/102");
        ASSERT_EQ(::symlink("/usr/lib/thing/thingd", QFile::encodeName(proc + "/102/exe").constData()), 0);
    }

    QTemporaryDir root;
    QString proc;
    std::unique_ptr<DesktopEntries> entries;
};

} // namespace

TEST_F(ApplicationIdentityTest, DesktopFilesAreFoundByIdInPrecedenceOrder)
{
    ASSERT_TRUE(entries->find("vim"));
    EXPECT_EQ(entries->find("vim")->name, QStringLiteral("My Vim")); // the user's file wins
    EXPECT_EQ(entries->find("hidden"), nullptr); // Hidden=true hides the system file too
    ASSERT_TRUE(entries->find("vendor-tool"));
    EXPECT_EQ(entries->find("vendor-tool")->name, QStringLiteral("Vendor Tool"));
    EXPECT_EQ(entries->find("link"), nullptr);
    ASSERT_TRUE(entries->find("editor"));
    EXPECT_EQ(entries->find("editor")->execName, QStringLiteral("ed bin"));
    EXPECT_EQ(entries->find("chromium")->categories, (QStringList { "Network", "WebBrowser" }));
}

TEST_F(ApplicationIdentityTest, CategoriesComeFromTheDesktopFile)
{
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
    const Case cases[] = {
        { { "org.gnome.Maps", {}, "maps", "Maps", 0 }, { "org.gnome.Maps", "Maps" } },
        { { {}, "/usr/share/applications/vim.desktop", {}, {}, 0 }, { "vim", "My Vim" } },
        { { {}, {}, "chromium", "Chromium", 0 }, { "chromium", "Chromium Web Browser" } },
        { { {}, {}, "chromium (/tmp/profile)", "Chromium", 0 }, { "chromium", "Chromium Web Browser" } },
        { { {}, {}, "xterm", "XTerm", 0 }, { "debian-xterm", "XTerm" } },
        { { {}, {}, "Vim", "Gvim", 0 }, { "vim", "My Vim" } }, // desktop id equal to the class, any case
        { { {}, {}, "viewer", "Viewer", 100 }, { "org.example.Viewer", "Viewer" } }, // Flatpak scope
        { { {}, {}, {}, {}, 101 }, { "editor", "Editor" } }, // the program's Exec= name
        { { {}, {}, "thing", "Thing", 102 }, { "Thing", "Thing" } },
        { { {}, {}, {}, {}, 102 }, { "thingd", "thingd" } },
        { { {}, {}, {}, {}, 0 }, { "unknown", "unknown" } },
    };
    const ApplicationIdentifier identifier(*entries, proc);
    for (const Case& c : cases) {
        EXPECT_EQ(identifier.identify(c.window).id, c.expected.id) << c.window.wmClassInstance.toStdString();
        EXPECT_EQ(identifier.identify(c.window).name, c.expected.name)
            << c.window.wmClassInstance.toStdString();
    }
}

TEST(DesktopEntriesSystem, InstalledChromiumIsABrowser)
{
    if (!QFile::exists("/usr/share/applications/chromium.desktop"))
        GTEST_SKIP() << "Chromium is not installed";
    EXPECT_EQ(cachedAppCategory(QStringLiteral("chromium")), AppCategory::browsers);
    EXPECT_EQ(identifyApplication({ {}, {}, "chromium", "Chromium", 0 }).id, QStringLiteral("chromium"));
}
