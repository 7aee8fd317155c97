#pragma once

// The application model over fakes, for the shell's tests: a settings file and a save folder of
// its own, the recorder's fakes, a grabber that notes its calls unless the X server's is given,
// and a quick-record bar that counts.

#include "common/FakeHotKeyGrabber.h"
#include "common/WorkflowFakes.h"
#include "library/RecordingsViewModel.h"
#include "model/SaveFolder.h"
#include "platform/desktop/PathBookmarks.h"
#include "shell/AppModel.h"
#include "shell/MainWindow.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

namespace bastovin::test {

class FakeQuickRecord : public shell::IQuickRecord {
public:
    int toggles = 0;
    int shows = 0;
    void toggle() override { ++toggles; }
    void show() override { ++shows; }
};

struct AppHarness : RecorderFakes {
    QTemporaryDir folder;
    SettingsStore settings { folder.filePath(QStringLiteral("settings.json")) };
    PathBookmarks bookmarks;
    SaveFolder saveFolder { settings, bookmarks, folder.filePath(QStringLiteral("Bastovin")), folder.path() };
    CropMemory crops { settings };
    // Owned by the model once it is built.
    x11::HotKeyGrabber* grabber = nullptr;
    FakeQuickRecord* quickRecord = nullptr;
    // How often the model asked for the main window.
    int presented = 0;
    std::unique_ptr<shell::AppModel> model;

    AppHarness() { QDir().mkpath(saveFolder.defaultFolder()); }

    ~AppHarness()
    {
        shell::MainWindow::releaseShared();
        // A start left in its countdown sees the cancel and ends, so no task outlives the test.
        if (model) {
            if (recorder().state().is(RecorderState::Kind::countdown))
                recorder().toggleRecording();
            clock->advance(std::chrono::seconds(4));
        }
        model.reset();
    }

    // Builds the model (settings stored before this are what it starts from). With `realWindow`
    // the model's presenter shows the main window; otherwise it only counts.
    shell::AppModel& start(std::unique_ptr<x11::HotKeyGrabber> hotKeyGrabber = nullptr, bool realWindow = false,
        shell::MainWindow::Parts parts = {})
    {
        if (!hotKeyGrabber)
            hotKeyGrabber = std::make_unique<FakeHotKeyGrabber>();
        grabber = hotKeyGrabber.get();
        shell::AppModel::Services services;
        services.settings = &settings;
        services.saveFolder = &saveFolder;
        services.crops = &crops;
        services.areaSelection.crops = &crops;
        services.areaSelection.windows = source;
        services.grabber = std::move(hotKeyGrabber);
        services.makePermissions = [this] { return makePermissions(); };
        services.recorderSeams = [this] {
            RecorderSeams recorderSeams = seams(settings, crops);
            recorderSeams.saveFolder = &saveFolder;
            return recorderSeams;
        };
        services.makeQuickRecord = [this](shell::AppModel&) {
            auto bar = std::make_unique<FakeQuickRecord>();
            quickRecord = bar.get();
            return bar;
        };
        model = std::make_unique<shell::AppModel>(std::move(services));
        settlePermissions(model->permissions());
        model->setMainWindowPresenter([this, realWindow, parts] {
            ++presented;
            if (realWindow)
                shell::MainWindow::show(*model, parts);
        });
        return *model;
    }

    FakeHotKeyGrabber& fakeGrabber() { return *static_cast<FakeHotKeyGrabber*>(grabber); }
    RecorderViewModel& recorder() { return model->recorder(); }

    // A file the library lists.
    QString addRecording(const QString& name)
    {
        const QString path = QDir(saveFolder.defaultFolder()).filePath(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write("not really a video");
        return path;
    }
};

} // namespace bastovin::test
