// The record step: ready with the styled preview, counting down, recording with the live
// picture, paused, without a window, and each of the options panel's four tabs.

#include "Scene.h"
#include "common/WorkflowFakes.h"
#include "model/BackgroundImageStore.h"
#include "model/SettingsKeys.h"
#include "setup/OptionsPanel.h"
#include "setup/RecordStepView.h"
#include "workflow/RecorderWindows.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <memory>

using namespace bastovin;
using bastovin::screenshots::Scene;
using bastovin::screenshots::SceneRegistration;

namespace {

// A made-up editor window: a title strip, a side list and lines of text.
QImage editorPicture(QSize size)
{
    // An RGB32 image starts with undefined pixels, so the first fill covers all of it before any
    // detail is drawn. The details sit at fixed positions made for about 640 by 400 or more; a
    // smaller size would cut lines off at the edge.
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(image.rect(), QColor(0xFB, 0xFB, 0xFC));
    p.fillRect(QRect(0, 0, size.width(), 34), QColor(0xE9, 0xEA, 0xEE));
    p.fillRect(QRect(0, 34, 150, size.height() - 34), QColor(0xF1, 0xF2, 0xF5));
    for (int i = 0; i < 7; ++i)
        p.fillRect(QRect(18, 56 + i * 26, 90 + (i * 23) % 30, 9), QColor(0xC8, 0xCB, 0xD3));
    // Marks the third row as selected. That row lies at y 108 and is 9 high, so a bar from 101 to
    // 123 surrounds it. It is drawn after the rows, and its alpha of 60 lets the row show through.
    p.fillRect(QRect(18, 56 + 2 * 26 - 7, 118, 22), QColor(0x5B, 0x5B, 0xF0, 60));
    for (int i = 0; i < 14; ++i) {
        // The remainder gives uneven but repeatable line lengths: 180, 277, 374, then 211 as 291
        // wraps past 260. No line exceeds 439, so from x 180 they end before 640.
        const int width = 180 + (i * 97) % 260;
        p.fillRect(QRect(180, 60 + i * 22, width, 8), i % 5 == 0 ? QColor(0x5B, 0x5B, 0xF0) : QColor(0x9A, 0x9E, 0xA8));
    }
    return image;
}

// The frame as the recording composes it, for the live picture.
QImage livePicture(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, size.width(), size.height());
    g.setColorAt(0, QColor(0x0F, 0x0C, 0x29));
    g.setColorAt(0.5, QColor(0x30, 0x2B, 0x63));
    g.setColorAt(1, QColor(0x24, 0x24, 0x3E));
    p.fillRect(image.rect(), g);
    // The margin is a twelfth of each side: a 960 by 600 frame leaves 80 and 50, so the card is
    // 800 by 500. The editor is painted at exactly that size and is therefore not scaled when
    // drawn.
    const QRect card = image.rect().adjusted(size.width() / 12, size.height() / 12, -size.width() / 12, -size.height() / 12);
    p.drawImage(card, editorPicture(card.size()));
    return image;
}

// The record step over the recorder's stand-ins, with a chosen editor window and a browser.
class StepScene : public QWidget {
public:
    explicit StepScene(bool chosen = true)
    {
        // The windows, their details and the microphone are all filled in before refresh() runs,
        // since the catalogue is read right after it.
        recorder_.source->windows = { test::fakeWindow(1, QStringLiteral("org.gnome.TextEditor"), true,
                                          QStringLiteral("Release notes.md — Text Editor")),
            test::fakeWindow(2, QStringLiteral("chromium")) };
        recorder_.source->windows[0].appName = QStringLiteral("Text Editor");
        recorder_.source->windows[0].frame = { 0, 0, 1280, 800 };
        // These are the numbers given to the two fake windows above; a window added to the scene
        // needs its number here too.
        recorder_.source->failing = { 1, 2 }; // the scene's own pictures only
        recorder_.devices->list = { { "alsa_input.usb-Blue", "Yeti Stereo Microphone" } };
        recorder_.refresh();
        if (chosen) {
            // front() needs a catalogue that isn't empty, so this depends on the refresh above.
            // The picture is stored under number 1, the editor's, and at 640 by 400 it has the
            // proportions of the 1280 by 800 frame.
            recorder_.model->catalogue().selectWindow(recorder_.model->catalogue().windows().front());
            RecorderTestAccess::storeThumbnail(*recorder_.model, 1, editorPicture({ 640, 400 }));
        }
        // The services carry plain pointers into this object's members, so the view must not
        // outlive them; the destructor sees to that.
        setup::RecordStepServices services;
        services.recorder = recorder_.model.get();
        services.settings = &recorder_.settings;
        services.crops = &recorder_.crops;
        services.backgroundImages = &images_;
        services.hotKeyLabel = [](HotKeyChoice) { return QStringLiteral("Ctrl+Alt+R"); };
        services.cameras = [] {
            // One invented camera, so the picture doesn't depend on what is plugged into the
            // machine.
            return std::vector<CameraService::Device> { { "/dev/video0", "Integrated Camera" } };
        };
        // Finishes at once with no area, so nothing waits for a person to drag out a rectangle.
        services.selectArea = [](const CaptureWindow&) -> QCoro::Task<std::optional<RectD>> { co_return std::nullopt; };
        services.openCropEditor = [](const CaptureWindow&, const QImage&, QWidget*) { };
        recorder_.set(keys::hotKeyEnabled, true);
        // The view is built once the harness is filled and the services are complete. Settings
        // that a scene changes through set() come later, when the view already exists.
        view_ = new setup::RecordStepView(services, this);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view_);
    }
    // Left to QWidget, the child view would be destroyed after this class's members, because a
    // base destructor runs last. Deleting it here also takes it off the parent's child list, so it
    // isn't deleted twice.
    ~StepScene() override { delete view_; } // before the recorder it reads

    RecorderViewModel& model() { return *recorder_.model; }
    void set(QLatin1StringView key, const QJsonValue& value) { recorder_.set(key, value); }
    // Dereferences the panel without a check, so the view must have one by the time a scene calls
    // this.
    setup::OptionsPanel& options() { return *view_->optionsPanel(); }

private:
    test::RecorderHarness recorder_;
    // Built from recorder_'s settings and folder, so it has to stay declared after recorder_.
    BackgroundImageStore images_ { recorder_.settings, recorder_.folder.filePath(QStringLiteral("data")) };
    setup::RecordStepView* view_;
};

const QSize sceneSize { 1100, 760 };

// The lambda is merely stored here; no widget is made while the registrations themselves are being
// constructed.
const SceneRegistration ready({ QStringLiteral("record-step-ready"), sceneSize, [] {
                                   auto* scene = new StepScene;
                                   scene->set(keys::styleEnabled, true);
                                   scene->set(keys::styleTitleBar, QStringLiteral("light"));
                                   return scene;
                               } });

// Leaves the style setting as the harness has it, in contrast to the scene above, and turns the
// webcam on.
const SceneRegistration plain({ QStringLiteral("record-step-ready-plain"), sceneSize, [] {
                                   auto* scene = new StepScene;
                                   scene->set(keys::webcamEnabled, true);
                                   return scene;
                               } });

// Both fake windows are still in the source; what is left out is the selection and its stored
// picture.
const SceneRegistration noWindow(
    { QStringLiteral("record-step-no-window"), sceneSize, [] { return new StepScene(false); } });

const SceneRegistration countdown({ QStringLiteral("record-step-countdown"), sceneSize, [] {
                                       auto* scene = new StepScene;
                                       scene->set(keys::styleEnabled, true);
                                       // The state is put into the model directly, so the number
                                       // shown doesn't hang on when the picture is taken.
                                       RecorderTestAccess::setState(scene->model(), RecorderState::countdown(2));
                                       return scene;
                                   } });

// Shared by the recording and paused scenes, which therefore differ in nothing but the state
// passed in. The preview and the figures are in place before the state changes.
QWidget* running(RecorderState state)
{
    auto* scene = new StepScene;
    scene->set(keys::micEnabled, true);
    RecorderTestAccess::setLivePreview(scene->model(), livePicture({ 960, 600 }));
    // 83.4 and 48'200'000 are also the duration and size of the first row in the Recordings page's
    // table, so the two sets of pictures agree.
    RecorderTestAccess::setProgress(scene->model(), 83.4, 48'200'000, 0.62f);
    RecorderTestAccess::setState(scene->model(), state);
    return scene;
}

const SceneRegistration recording(
    { QStringLiteral("record-step-recording"), sceneSize, [] { return running(RecorderState::recording()); } });
const SceneRegistration paused(
    { QStringLiteral("record-step-paused"), sceneSize, [] { return running(RecorderState::paused()); } });

const SceneRegistration saved({ QStringLiteral("record-step-saved"), sceneSize, [] {
                                   auto* scene = new StepScene;
                                   // Just a path is handed over; no file is made for it here.
                                   RecorderTestAccess::setLastRecording(
                                       scene->model(), QStringLiteral("/tmp/Recording 2025-03-07 17.30.02.mp4"));
                                   return scene;
                               } });

// No tab is chosen, so this shows the one the panel opens with; if that changes, a showTab() call
// is needed. Position plus size stays below 1 both ways: 0.05 + 0.7 = 0.75 and 0.1 + 0.8 = 0.9.
const SceneRegistration areaTab({ QStringLiteral("record-step-tab-area"), sceneSize, [] {
                                     auto* scene = new StepScene;
                                     scene->set(keys::customCropEnabled, true);
                                     scene->set(keys::cropX, 0.05);
                                     scene->set(keys::cropY, 0.1);
                                     scene->set(keys::cropW, 0.7);
                                     scene->set(keys::cropH, 0.8);
                                     return scene;
                                 } });

// Takes a dark title bar where the ready scene has a light one, so both variants get a picture.
// The tab is switched after the settings are made, as in the two scenes below.
const SceneRegistration frameTab({ QStringLiteral("record-step-tab-frame"), sceneSize, [] {
                                      auto* scene = new StepScene;
                                      scene->set(keys::styleEnabled, true);
                                      scene->set(keys::styleBackground, QStringLiteral("sunset"));
                                      scene->set(keys::styleTitleBar, QStringLiteral("dark"));
                                      scene->set(keys::styleBorder, 1.5);
                                      scene->options().showTab(setup::OptionTab::frame);
                                      return scene;
                                  } });

const SceneRegistration captureTab({ QStringLiteral("record-step-tab-capture"), sceneSize, [] {
                                        auto* scene = new StepScene;
                                        scene->set(keys::micEnabled, true);
                                        scene->set(keys::audioMode, QStringLiteral("app"));
                                        scene->set(keys::showClicks, true);
                                        scene->options().showTab(setup::OptionTab::capture);
                                        return scene;
                                    } });

const SceneRegistration cameraTab({ QStringLiteral("record-step-tab-camera"), sceneSize, [] {
                                       auto* scene = new StepScene;
                                       scene->set(keys::webcamEnabled, true);
                                       scene->set(keys::webcamCorner, QStringLiteral("bottomLeft"));
                                       scene->options().showTab(setup::OptionTab::camera);
                                       return scene;
                                   } });

} // namespace
