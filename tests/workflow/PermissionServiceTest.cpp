#include "common/WorkflowFakes.h"

#include "common/Fixtures.h"
#include "workflow/WorkflowTexts.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace bastovin::test {
namespace {

using namespace Qt::StringLiterals;
namespace texts = workflow::texts;

struct PermissionHarness {
    std::shared_ptr<FakeProbes> probes = std::make_shared<FakeProbes>();
    std::shared_ptr<FakeOpener> opener = std::make_shared<FakeOpener>();
    std::shared_ptr<FakeRelauncher> relauncher = std::make_shared<FakeRelauncher>();
    std::unique_ptr<PermissionService> service;

    explicit PermissionHarness(AccessStatus camera = AccessStatus::authorized, AccessStatus mic = AccessStatus::authorized)
    {
        probes->cam = camera;
        probes->mic = mic;
        probes->atOnce = false; // on the service's own thread, as on the desktop
        service = std::make_unique<PermissionService>(probes, opener, relauncher);
        read();
        probes->calls.clear();
    }
    void read(PermissionService::Scope scope = PermissionService::Scope::everything)
    {
        test::await(service->reread(scope));
    }
};

// A window listing reads the session's states; the Settings page also the devices.
TEST(PermissionService, RefreshReadsInOrderAndNeverClearsTheDeclinedCapture)
{
    PermissionHarness h;
    h.service->setCaptureDenied(true);
    h.read();
    EXPECT_EQ(h.probes->calls,
        (QStringList { u"screen"_s, u"microphone"_s, u"camera"_s, u"input"_s, u"automation"_s }));
    EXPECT_TRUE(h.service->captureDenied());
    h.probes->calls.clear();
    h.read(PermissionService::Scope::session);
    EXPECT_EQ(h.probes->calls, (QStringList { u"screen"_s, u"input"_s, u"automation"_s }));
}

// Nothing is read on the caller's thread: the answers come later, in the order asked, and
// until the first read has come capture and input count as allowed.
TEST(PermissionService, ProbesRunOffTheCallersThreadAndPublishInOrder)
{
    auto probes = std::make_shared<FakeProbes>();
    probes->atOnce = false;
    probes->screen = false;
    probes->mic = AccessStatus::denied;
    PermissionService service(probes, std::make_shared<FakeOpener>(), std::make_shared<FakeRelauncher>());
    EXPECT_TRUE(service.screenGranted()) << "nothing was read here";
    EXPECT_EQ(service.micStatus(), AccessStatus::unknown);
    QSignalSpy screen(&service, &PermissionService::screenGrantedChanged);
    ASSERT_TRUE(waitUntil([&] { return !service.screenGranted(); }));
    EXPECT_EQ(service.micStatus(), AccessStatus::denied);

    // Three reads asked at once, the states changing between them: the last answer stays.
    probes->screen = true;
    service.refresh();
    service.refresh();
    test::await(service.reread());
    EXPECT_TRUE(service.screenGranted());
    EXPECT_EQ(screen.count(), 2) << "false once, true once";
}

TEST(PermissionService, PropertiesTellOnlyRealChanges)
{
    PermissionHarness h;
    QSignalSpy screen(h.service.get(), &PermissionService::screenGrantedChanged);
    QSignalSpy mic(h.service.get(), &PermissionService::micStatusChanged);
    QSignalSpy denied(h.service.get(), &PermissionService::captureDeniedChanged);
    QSignalSpy automation(h.service.get(), &PermissionService::automationGrantedChanged);
    h.read();
    h.service->setCaptureDenied(false);
    EXPECT_EQ(screen.count() + mic.count() + denied.count() + automation.count(), 0);

    h.probes->screen = false;
    h.probes->mic = AccessStatus::denied;
    h.probes->browserReachable = true;
    h.read();
    h.read();
    EXPECT_EQ(screen.count(), 1);
    EXPECT_EQ(mic.count(), 1);
    EXPECT_EQ(automation.count(), 1);
    EXPECT_FALSE(h.service->screenGranted());
    EXPECT_EQ(h.service->micStatus(), AccessStatus::denied);
    EXPECT_TRUE(h.service->automationGranted());
}

// Camera and microphone requests: a prompt only while undecided, and the status read again.
TEST(PermissionService, RequestsAskOnlyWhileUndecided)
{
    const struct {
        AccessStatus before;
        AccessStatus afterPrompt;
        bool granted;
        bool prompted;
        AccessStatus after;
    } rows[] = {
        { AccessStatus::authorized, AccessStatus::authorized, true, false, AccessStatus::authorized },
        { AccessStatus::denied, AccessStatus::authorized, false, false, AccessStatus::denied },
        { AccessStatus::restricted, AccessStatus::authorized, false, false, AccessStatus::restricted },
        { AccessStatus::notDetermined, AccessStatus::authorized, true, true, AccessStatus::authorized },
        { AccessStatus::notDetermined, AccessStatus::denied, false, true, AccessStatus::denied },
        // No answer in time is no refusal: the start finds out for itself.
        { AccessStatus::unknown, AccessStatus::denied, true, false, AccessStatus::unknown },
    };
    for (const auto& row : rows) {
        for (const bool camera : { true, false }) {
            PermissionHarness h(row.before, row.before);
            h.probes->afterPrompt = row.afterPrompt;
            const bool granted = test::await(camera ? h.service->requestCamera() : h.service->requestMicrophone());
            const QString prompt = camera ? u"prompt camera"_s : u"prompt microphone"_s;
            const std::string label = std::to_string(int(row.before)) + (camera ? " camera" : " microphone");
            EXPECT_EQ(granted, row.granted) << label;
            EXPECT_EQ(h.probes->calls.count(prompt), row.prompted ? 1 : 0) << label;
            EXPECT_EQ(camera ? h.service->cameraStatus() : h.service->micStatus(), row.after) << label;
        }
    }
}

TEST(PermissionService, SettingsLinksGoThroughTheFixedTable)
{
    const struct {
        QString link;
        QStringList installed;
        QStringList expected;
    } rows[] = {
        { {}, {}, {} },
        { u"not a link at all"_s, {}, {} },
        { u"::::"_s, {}, {} },
        { u"https://example.org/help"_s, {}, { u"open https://example.org/help"_s } },
        { settingslinks::automation, {}, { u"help "_s + texts::browserHelpTitle } },
        { settingslinks::screenCapture, {}, { u"help "_s + texts::screenHelpTitle } },
        { settingslinks::inputMonitoring, {}, { u"help "_s + texts::inputHelpTitle } },
        { settingslinks::camera, { u"gnome-control-center"_s }, { u"help "_s + texts::cameraHelpTitle } },
        { settingslinks::microphone, {}, { u"help "_s + texts::microphoneHelpTitle } },
        { settingslinks::microphone, { u"pavucontrol"_s, u"gnome-control-center"_s }, { u"run /usr/bin/pavucontrol"_s } },
        { settingslinks::microphone, { u"gnome-control-center"_s }, { u"run /usr/bin/gnome-control-center sound"_s } },
        // A privacy pane the table does not know leads nowhere.
        { u"x-apple.systempreferences:com.apple.preference.security?Privacy_Photos"_s, {}, {} },
    };
    for (const auto& row : rows) {
        PermissionHarness h;
        h.opener->installed = row.installed;
        h.service->openSettings(row.link);
        EXPECT_EQ(h.opener->calls, row.expected) << row.link.toStdString();
    }
    EXPECT_EQ(settingsLinks().size(), 5u);
}

TEST(PermissionService, RelaunchQuitsOnlyOnceTheNewInstanceRuns)
{
    {
        PermissionHarness h;
        h.relauncher->holdStart = true;
        h.service->relaunch();
        h.service->relaunch(); // a second press while the new one comes up
        drainEvents();
        EXPECT_EQ(h.relauncher->calls, QStringList { u"start"_s }) << "no quit before the new instance runs";
        h.relauncher->startGate.open();
        EXPECT_TRUE(waitUntil([&] { return h.relauncher->calls.size() == 2; }));
        EXPECT_EQ(h.relauncher->calls, (QStringList { u"start"_s, u"quit"_s }));
    }
    {
        PermissionHarness h;
        h.relauncher->canStart = false;
        QSignalSpy failed(h.service.get(), &PermissionService::relaunchFailed);
        h.service->relaunch();
        EXPECT_TRUE(waitUntil([&] { return failed.count() == 1; }));
        drainEvents();
        EXPECT_EQ(h.relauncher->calls, QStringList { u"start"_s }) << "this instance keeps running";
        EXPECT_EQ(failed.at(0).at(0).toString(), texts::relaunchFailedTitle);
        EXPECT_EQ(failed.at(0).at(1).toString(), texts::relaunchFailedMessage);
        // It can be tried again.
        h.relauncher->canStart = true;
        h.service->relaunch();
        EXPECT_TRUE(waitUntil([&] { return h.relauncher->calls.size() == 3; }));
        EXPECT_EQ(h.relauncher->calls, (QStringList { u"start"_s, u"start"_s, u"quit"_s }));
    }
}

TEST(Relaunch, WithoutTheOneInstanceNothingIsStarted)
{
    SuccessorRelauncher relauncher(nullptr, [] { ADD_FAILURE() << "no quit"; });
    EXPECT_FALSE(QCoro::waitFor(relauncher.startNewInstance()));
}

TEST(PermissionProbes, CameraStatusFromTheDeviceNodes)
{
    const struct {
        std::vector<int> checks;
        AccessStatus status;
    } rows[] = {
        { {}, AccessStatus::authorized }, // no camera: the start says none was found
        { { 0 }, AccessStatus::authorized },
        { { EACCES }, AccessStatus::denied },
        { { EACCES, EPERM }, AccessStatus::denied },
        { { EACCES, 0 }, AccessStatus::authorized },
        { { EBUSY }, AccessStatus::authorized }, // in use elsewhere is not a refusal
    };
    for (const auto& row : rows)
        EXPECT_EQ(cameraStatusFromChecks(row.checks), row.status) << row.checks.size();
}

// The probes of this desktop (the test desktop: Xvfb, a sound server, no camera). The sound
// server gets as long as it needs to answer: on a loaded machine it may take more than the
// program's wait, which would be a slow answer, not a refusal.
TEST(PermissionProbes, TheTestDesktopAllowsCaptureInputAndSound)
{
    SystemPermissionProbes probes(QStringLiteral("/dev"), std::chrono::seconds(60));
    EXPECT_TRUE(probes.screenCapture());
    EXPECT_TRUE(probes.inputMonitoring());
    EXPECT_EQ(probes.microphone(), AccessStatus::authorized);
    EXPECT_EQ(probes.camera(), AccessStatus::authorized) << "no video device counts as allowed";

    QTemporaryDir devices;
    QFile node(devices.filePath(u"video0"_s));
    ASSERT_TRUE(node.open(QIODevice::WriteOnly));
    node.close();
    EXPECT_EQ(SystemPermissionProbes(devices.path()).camera(), AccessStatus::authorized);
}

TEST(PermissionProbes, WithoutADisplayNothingCanBeCapturedOrWatched)
{
    const ScopedEnvironment noDisplay("DISPLAY", QByteArray());
    SystemPermissionProbes probes;
    EXPECT_FALSE(probes.screenCapture());
    EXPECT_FALSE(probes.inputMonitoring());
}

// No sound server at all is a real answer; one that takes the connection and never answers
// is none: unknown, which refuses nothing.
TEST(PermissionProbes, NoSoundServerDeniesButASilentOneIsUnknown)
{
    PermissionHarness h;
    {
        const ScopedEnvironment nowhere("PULSE_SERVER", "unix:/nonexistent/pulse/native");
        PermissionService service(std::make_shared<SystemPermissionProbes>(), h.opener, h.relauncher);
        EXPECT_FALSE(test::await(service.requestMicrophone()));
        EXPECT_EQ(service.micStatus(), AccessStatus::denied);
    }
    SilentSoundServer silent;
    ASSERT_TRUE(silent.listening());
    const ScopedEnvironment hung("PULSE_SERVER", silent.address().toUtf8());
    PermissionService service(std::make_shared<SystemPermissionProbes>(), h.opener, h.relauncher);
    EXPECT_TRUE(test::await(service.requestMicrophone()));
    EXPECT_EQ(service.micStatus(), AccessStatus::unknown);
    // Also once the connection attempt has given up on it: a probe that waits out the attempt
    // still has no answer.
    SystemPermissionProbes patient(QStringLiteral("/dev"), std::chrono::minutes(2));
    EXPECT_EQ(patient.microphone(), AccessStatus::unknown);
}

} // namespace
} // namespace bastovin::test
