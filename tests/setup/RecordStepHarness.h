#pragma once

// The record step over the recorder's stand-ins, its own settings file and a shell that notes
// what it was asked.

#include "common/WorkflowFakes.h"
#include "model/BackgroundImageStore.h"
#include "model/NeighbourServices.h"
#include "setup/RecordStepServices.h"
#include "ui/Motion.h"
#include "workflow/RecorderWindows.h"

#include <QCoreApplication>
#include <QStringList>
#include <stdexcept>
#include <QTest>

namespace bastovin::test {

class NotingShell final : public AppShell {
public:
    QStringList calls;
    void setPlayerItem(const PlayerItem& item) override { calls << QStringLiteral("play ") + item.url; }
    void showMainWindow() override { calls << QStringLiteral("show"); }
};

class FixedImageChooser final : public ImageChooser {
public:
    // Left empty, this answers as if no image was picked; a test sets a path to have one chosen.
    std::optional<QString> answer;
    int calls = 0;
    std::optional<QString> chooseImage(const QString&, const std::optional<QString>&) override
    {
        ++calls;
        return answer;
    }
};

struct RecordStepHarness : RecorderHarness {
    NotingShell shell;
    // The settings and the folder belong to the base, which is constructed before these members,
    // so they are ready to be used here.
    BackgroundImageStore images { settings, folder.filePath(QStringLiteral("data")) };
    FixedImageChooser chooser;
    QStringList revealed;
    std::vector<CameraService::Device> cameraList;

    // `noPictures`: windows whose picture never comes.
    explicit RecordStepHarness(QSet<quint32> noPictures = {})
    {
        // With animation off, changes land at once and tests need not wait for them. The switch is
        // global, not per harness.
        ui::motion::setEnabled(false);
        // The failing windows are set before refresh() so that they already hold when the list is
        // first read.
        source->failing = std::move(noPictures);
        source->windows = { fakeWindow(1, QStringLiteral("org.gnome.TextEditor")),
            fakeWindow(2, QStringLiteral("google-chrome")) };
        source->windows[0].frame = { 0, 0, 1440, 900 };
        refresh();
    }

    setup::RecordStepServices services()
    {
        setup::RecordStepServices s;
        s.recorder = model.get();
        s.settings = &settings;
        s.crops = &crops;
        s.shell = &shell;
        s.backgroundImages = &images;
        s.imageChooser = &chooser;
        s.revealFile = [this](const QString& path) { revealed << path; };
        s.hotKeyLabel = [](HotKeyChoice choice) { return QStringLiteral("keys:") + rawValue(choice); };
        s.cameras = [this] { return cameraList; };
        return s;
    }

    const CaptureWindow& listed(quint32 id) const
    {
        for (const CaptureWindow& w : model->catalogue().windows())
            if (w.id == id)
                return w;
        // An id that is not listed ends the test with an error instead of letting it go on with an
        // empty window.
        throw std::logic_error("not listed");
    }
    void choose(quint32 id) { model->catalogue().selectWindow(listed(id)); }
    void setState(RecorderState state) { RecorderTestAccess::setState(*model, state); }
};

} // namespace bastovin::test
