// Finding a Chromium-family browser and its debugging endpoint from the process files.
#include "platform/browser/BrowserLocator.h"

#include "FakeProcesses.h"
#include "platform/browser/AutomationProbe.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace bastovin::browser {
namespace {

using test::FakeProcesses;

// Used both as the program file of the fake processes and, through args, as the first word of
// their command lines.
const QString kChromium = QStringLiteral("/usr/lib/chromium/chromium");

// The lookup result is dereferenced unchecked, so the id has to be one that browserFamily knows.
const BrowserFamily& chromium()
{
    return *browserFamily(QStringLiteral("chromium"));
}

// Imitates the file in which Chromium leaves its debugging port: the port on the first line, the
// browser's endpoint path on the second. The content is written as given, so a test can leave out
// the second line or write junk.
void writePortFile(const QString& folder, const QByteArray& content)
{
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile file(folder + QStringLiteral("/DevToolsActivePort"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// Puts the program path first, as in a real command line, so the given words become its switches.
QStringList args(std::initializer_list<const char*> words)
{
    QStringList list { kChromium };
    for (const char* w : words)
        list << QString::fromUtf8(w);
    return list;
}

TEST(BrowserLocator, FindsTheBrowserProcessNotItsHelpers)
{
    FakeProcesses proc;
    proc.add(300, kChromium, args({ "--type=renderer", "--remote-debugging-port=9333" }));
    proc.add(200, kChromium, args({ "--type=zygote" }));
    // Linux adds " (deleted)" to the program link of a process whose file was removed or replaced,
    // as an upgrade does to a running browser. The process must still be found, with the clean
    // path as its executable.
    proc.add(500, kChromium + QStringLiteral(" (deleted)"), args({ "--remote-debugging-port=9444" }));
    proc.add(400, kChromium, args({ "--remote-debugging-port=9222" }));
    proc.add(600, QStringLiteral("/usr/bin/firefox"), args({ "--remote-debugging-port=9555" }));
    proc.add(700, QStringLiteral("/opt/google/chrome/chrome"), args({ "--remote-debugging-port=9666" }));
    // The browser rewrites its command line as one text, helpers too.
    proc.add(
        800, kChromium, { kChromium + QStringLiteral(" --type=gpu-process --remote-debugging-port=9777") });
    const BrowserLocator locator(proc.root());

    // Only 400 and 500 remain. 200 and 300 are helpers because of --type, 800 has its --type
    // inside one joined argument, and 600 and 700 are other programs. The result is in pid order
    // although 500 was added first.
    const auto found = locator.processes(chromium());
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].pid, 400);
    EXPECT_EQ(found[1].pid, 500);
    EXPECT_EQ(found[1].executable, kChromium);

    const auto chrome = locator.locate(*browserFamily(QStringLiteral("google-chrome")));
    ASSERT_TRUE(chrome);
    EXPECT_EQ(chrome->process.pid, 700);
    EXPECT_EQ(chrome->port, 9666);
    // Chrome is running as 700, but the stable program must not pass for the beta family.
    EXPECT_FALSE(locator.locate(*browserFamily(QStringLiteral("google-chrome-beta"))));
}

// The permission probe's one pass over the process files: an endpoint in any family counts,
// a browser without one does not.
TEST(BrowserLocator, AnEndpointOfAnyFamilyAllowsAutomation)
{
    FakeProcesses proc;
    proc.add(100, kChromium, args({}));
    // A helper repeats the browser's port switch, so its port alone must not count as an endpoint.
    proc.add(200, QStringLiteral("/opt/google/chrome/chrome"), args({ "--type=renderer", "--remote-debugging-port=9666" }));
    const BrowserLocator locator(proc.root());
    EXPECT_FALSE(automationAllowed(locator));
    // Added after the locator was built and still seen, so the process files are read again on
    // each call.
    proc.add(300, QStringLiteral("/opt/google/chrome/chrome"), args({ "--remote-debugging-port=9666" }));
    EXPECT_TRUE(automationAllowed(locator));
    // With the Chrome browser gone, the one remaining port that is not a helper's belongs to
    // Firefox, which is in no Chromium family.
    proc.remove(300);
    proc.add(400, QStringLiteral("/usr/bin/firefox"), args({ "--remote-debugging-port=9555" }));
    EXPECT_FALSE(automationAllowed(locator));
}

TEST(BrowserLocator, ThePortFromTheCommandLineOrTheProfileFolder)
{
    QTemporaryDir folders;
    const QString given = folders.path() + QStringLiteral("/given");
    const QString config = folders.path() + QStringLiteral("/config");
    const QString home = folders.path() + QStringLiteral("/home");
    const QString cwd = folders.path() + QStringLiteral("/cwd");
    // Every valid file holds a different port, so the number that comes back tells which folder
    // was read.
    writePortFile(given, "41234\n/devtools/browser/4f1c\n");
    writePortFile(config + QStringLiteral("/chromium"), "41235\n/devtools/browser/77aa\n");
    writePortFile(home + QStringLiteral("/.config/chromium"), "41236\n");
    writePortFile(cwd + QStringLiteral("/relative"), "41237\n");
    writePortFile(home + QStringLiteral("/.var/app/org.chromium.Chromium/config/chromium"), "41238\n");
    writePortFile(folders.path() + QStringLiteral("/junk"), "port 80\n");

    FakeProcesses proc;
    const QStringList env { QStringLiteral("HOME=") + home };
    proc.add(1, kChromium, args({ "--remote-debugging-port=9222" }), env);
    proc.add(2, kChromium, args({ "--remote-debugging-port=1", "--remote-debugging-port=9229" }), env);
    // Port 0 lets the browser pick a free port, so the real number has to come from the file in
    // the profile folder.
    proc.add(3, kChromium,
        QStringList { kChromium, QStringLiteral("--remote-debugging-port=0"),
            QStringLiteral("--user-data-dir=") + given },
        env);
    // Without --user-data-dir the profile folder is derived from the environment: XDG_CONFIG_HOME
    // here, and .config under HOME for process 5.
    proc.add(
        4, kChromium, args({ "--remote-debugging-port=0" }), { QStringLiteral("XDG_CONFIG_HOME=") + config });
    proc.add(5, kChromium, args({}), env);
    // A relative folder is resolved against the working directory of the browser process, not that
    // of the test.
    proc.add(6, kChromium, args({ "--user-data-dir=relative" }), env, cwd);
    // The Flatpak family keeps its profile under .var/app in the home folder, so the same HOME
    // leads to 41238 instead of 41236.
    proc.add(7, QStringLiteral("/app/chromium/chromium"),
        QStringList { QStringLiteral("/app/chromium/chromium") }, env);
    proc.add(8, kChromium,
        QStringList {
            kChromium, QStringLiteral("--user-data-dir=") + folders.path() + QStringLiteral("/none") },
        env);
    proc.add(9, kChromium,
        QStringList {
            kChromium, QStringLiteral("--user-data-dir=") + folders.path() + QStringLiteral("/junk") },
        env);
    // 99999 is beyond 65535, the highest port, and the named folder has no port file to fall back
    // on.
    proc.add(10, kChromium, args({ "--remote-debugging-port=99999", "--user-data-dir=/nowhere" }), env);
    // HOME leads nowhere too, so a port could come only from wrongly reading the words after "--"
    // as switches.
    proc.add(11, kChromium,
        QStringList { kChromium, QStringLiteral("--"), QStringLiteral("--remote-debugging-port=9222"),
            QStringLiteral("--user-data-dir=/nowhere") },
        { QStringLiteral("HOME=/nowhere") });
    const BrowserLocator locator(proc.root());

    // Looks the process up by pid and asks for its port. An unknown pid is reported as a failure,
    // because the empty result alone would satisfy the checks that expect no port. Both returns
    // must have the same type for the lambda's return type to be deduced.
    auto portOf = [&](qint64 pid, const BrowserFamily& family) {
        for (const BrowserProcess& p : locator.processes(family))
            if (p.pid == pid)
                return locator.debuggingPort(p, family);
        ADD_FAILURE() << "no process " << pid;
        return std::optional<quint16>();
    };
    EXPECT_EQ(portOf(1, chromium()), 9222);
    EXPECT_EQ(portOf(2, chromium()), 9229) << "the last switch counts";
    EXPECT_EQ(portOf(3, chromium()), 41234);
    EXPECT_EQ(portOf(4, chromium()), 41235);
    EXPECT_EQ(portOf(5, chromium()), 41236);
    EXPECT_EQ(portOf(6, chromium()), 41237);
    EXPECT_EQ(portOf(7, *browserFamily(QStringLiteral("org.chromium.Chromium"))), 41238);
    EXPECT_EQ(portOf(8, chromium()), std::nullopt);
    EXPECT_EQ(portOf(9, chromium()), std::nullopt);
    EXPECT_EQ(portOf(10, chromium()), std::nullopt);
    EXPECT_EQ(portOf(11, chromium()), std::nullopt) << "nothing after -- is a switch";

    // Command lines the browser joined into one text.
    const QString spaced = folders.path() + QStringLiteral("/my profile");
    writePortFile(spaced, "41239\n");
    // In joined text a space may separate arguments or belong to a path. The folder has to keep
    // the space in "my profile" and end before " --disable-gpu"; for process 13 it has to end
    // before the web address.
    proc.add(12, kChromium,
        { kChromium + QStringLiteral(" --remote-debugging-port=0 --user-data-dir=") + spaced
            + QStringLiteral(" --disable-gpu file:///tmp/a b.html") },
        env);
    proc.add(13, kChromium,
        { kChromium + QStringLiteral(" --remote-debugging-port=0 --user-data-dir=") + spaced
            + QStringLiteral(" https://example.com/ data:text/html,x") },
        env);
    proc.add(14, kChromium,
        { kChromium + QStringLiteral(" --remote-debugging-port=9555 https://example.com/") }, env);
    // about:blank has no "//", yet it must not be taken as part of the folder name.
    proc.add(15, kChromium,
        { kChromium + QStringLiteral(" --user-data-dir=") + given + QStringLiteral(" about:blank") }, env);
    EXPECT_EQ(portOf(12, chromium()), 41239);
    EXPECT_EQ(portOf(13, chromium()), 41239);
    EXPECT_EQ(portOf(14, chromium()), 9555);
    EXPECT_EQ(portOf(15, chromium()), 41234);
}

TEST(BrowserLocator, PrefersAProcessWithAnEndpointAndNoticesOneThatEnded)
{
    FakeProcesses proc;
    proc.add(10, kChromium, args({ "--user-data-dir=/nowhere/a" }));
    proc.add(20, kChromium, args({ "--user-data-dir=/nowhere/b", "--remote-debugging-port=9333" }));
    BrowserLocator locator(proc.root());

    // Process 10 has the lower pid but no endpoint, so 20 is chosen.
    auto found = locator.locate(chromium());
    ASSERT_TRUE(found);
    EXPECT_EQ(found->process.pid, 20);
    EXPECT_EQ(found->port, 9333);
    EXPECT_TRUE(locator.isRunning(found->process));
    EXPECT_TRUE(automationAllowed(locator));

    // Only the processes a filter lets through are seen.
    locator.setProcessFilter([](qint64 pid) { return pid == 10; });
    found = locator.locate(chromium());
    ASSERT_TRUE(found);
    // With 20 filtered out, a browser without an endpoint is still returned: a port is preferred,
    // not required.
    EXPECT_EQ(found->process.pid, 10);
    EXPECT_FALSE(found->port);
    EXPECT_FALSE(automationAllowed(locator));

    proc.remove(10);
    EXPECT_FALSE(locator.isRunning(found->process));
    EXPECT_FALSE(locator.locate(chromium()));
    // Another program that got the same process id is not the browser.
    proc.add(10, QStringLiteral("/usr/bin/bash"), { QStringLiteral("bash") });
    EXPECT_FALSE(locator.isRunning(found->process));
}

} // namespace
} // namespace bastovin::browser
