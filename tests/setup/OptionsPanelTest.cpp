// The options panel: its tabs, the Area tab's crop controls and on-screen selection, the
// Capture and Camera tabs' bindings and permission requests, the Frame tab's style controls and
// presets. Every control writes its setting at once and follows the store.

#include "RecordStepHarness.h"
#include "model/HexColor.h"
#include "model/StylePreset.h"
#include "setup/AreaTab.h"
#include "setup/CaptureTab.h"
#include "setup/DevicePicker.h"
#include "setup/FrameTab.h"
#include "setup/OptionsPanel.h"
#include "ui/CardFrame.h"
#include "ui/DoubleSlider.h"
#include "ui/SegmentedPicker.h"
#include "workflow/Detach.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace bastovin;
using namespace bastovin::setup;
using namespace bastovin::test;

namespace {

// An on-screen selection the test answers.
struct FakeSelector {
    // Titles of the windows a selection was asked for, in order, so a test can tell both how many
    // selections ran and on which window.
    QStringList calls;
    // Empty stands for a cancelled selection and is the starting value, so a test that sets
    // nothing plays a user who backs out.
    std::optional<RectD> answer;
    Gate gate;
    bool hold = false;

    // The returned function keeps this object's address, so the selector has to stay in place and
    // outlive the services that carry it.
    std::function<QCoro::Task<std::optional<RectD>>(const CaptureWindow&)> seam()
    {
        return [this](const CaptureWindow& window) { return select(window); };
    }
    // Takes the window by value because the coroutine may suspend: its frame then owns a copy,
    // where a reference could dangle before the task resumes.
    QCoro::Task<std::optional<RectD>> select(CaptureWindow window)
    {
        calls << window.title;
        if (hold)
            co_await qCoro(&gate, &Gate::opened);
        // Returns a copy, so the same answer serves later selections until a test changes it.
        co_return std::optional<RectD>(answer);
    }
};

// Members are destroyed in reverse order, so the panel, declared last, goes before the selector
// and the harness behind its services. The constructor's lambdas hold this object's address, so a
// Panel is used where it is made.
struct Panel {
    RecordStepHarness h;
    FakeSelector selector;
    int broughtToFront = 0;
    std::unique_ptr<OptionsPanel> panel;

    // The window is chosen before the panel is built, so the tabs start with window 1 in place, or
    // with none when false is passed.
    explicit Panel(bool withWindow = true)
    {
        if (withWindow)
            h.choose(1);
        h.model->setBringAppToFront([this] { ++broughtToFront; });
        RecordStepServices services = h.services();
        // Replaced before the panel is made from these services, so a selection started in the
        // panel reaches the fake. The change is to this local object only.
        services.selectArea = selector.seam();
        panel = std::make_unique<OptionsPanel>(services);
        panel->resize(390, 800);
        // isVisible() is true only when every ancestor is shown too, so tests that use it need the
        // panel on show and the right tab in front. isHidden() tells just the widget's own flag
        // and so also works for a card behind another tab.
        panel->show();
        drainEvents();
    }
    AreaTab& area() { return *panel->areaTab(); }
    CaptureTab& capture() { return *panel->captureTab(); }
    CameraTab& camera() { return *panel->cameraTab(); }
    FrameTab& frame() { return *panel->frameTab(); }
};

// Reads the first argument of each recorded change signal, the key, so a failed "nothing was
// written" check can say which settings were written.
QStringList writtenKeys(const QSignalSpy& spy)
{
    QStringList keys;
    for (const QList<QVariant>& call : spy)
        keys << call.at(0).toString();
    return keys;
}

} // namespace

TEST(OptionsPanel, TabsKeepTheirCardsAndStayUsableWhileRecording)
{
    Panel p;
    p.panel->tabBar()->button(OptionTab::capture)->click();
    EXPECT_FALSE(p.panel->card(OptionTab::capture)->isHidden());
    EXPECT_TRUE(p.panel->card(OptionTab::area)->isHidden());
    QComboBox* quality = p.capture().qualityPicker();
    // Recording starts while the Capture card is in front, so the Camera and Frame cards are
    // disabled while out of sight and must already be so when their tab is opened.
    p.h.setState(RecorderState::recording());
    EXPECT_TRUE(p.panel->tabBar()->isEnabled());
    p.panel->tabBar()->button(OptionTab::camera)->click();
    EXPECT_FALSE(p.panel->card(OptionTab::camera)->isHidden());
    EXPECT_FALSE(p.panel->card(OptionTab::camera)->isEnabled());
    EXPECT_FALSE(p.panel->card(OptionTab::frame)->isEnabled());
    p.panel->tabBar()->button(OptionTab::capture)->click();
    EXPECT_EQ(p.capture().qualityPicker(), quality) << "the same card, not a new one";
    p.h.setState(RecorderState::idle());
    EXPECT_TRUE(p.panel->card(OptionTab::camera)->isEnabled());
}

// Each row sets up the store, window and state, then compares the whole tab. The expected values
// follow the crop in force, which may be a saved crop, the toolbar cut or the whole window.
TEST(AreaTab, ShowsTheCropInForceAndWhatMayBeDone)
{
    struct Row {
        const char* name;
        // With no saved crop the toolbar cut can take effect. The "toolbar cut" row relies on this
        // to count as an area without any selection having been made.
        std::optional<RectD> crop; // saved custom crop
        bool hideToolbar;
        bool window;
        RecorderState state;
        // 0 is the full window and 1 an area. The reset button is expected exactly when this is 1.
        int segment;
        const char* select;
        bool margins;
        // Differs from choosable only in the "no window" row: saved margins can still be adjusted
        // there, while the picker and buttons need a window to act on.
        bool marginsEnabled;
        bool choosable; // picker and buttons
        // The crop's top edge in points: 0.25 of the 900 point window is 225. Without a window the
        // expected 175 is 0.25 of 700, the height used in its place. A top of 0.001 counts as the
        // whole window and reads 0.
        const char* top;
    };
    const Row rows[] = {
        { "custom crop", RectD { 0.125, 0.25, 0.5, 0.5 }, false, true, RecorderState::idle(), 1, "Reselect on screen",
            true, true, true, "225" },
        { "nearly whole", RectD { 0.001, 0.001, 0.998, 0.998 }, false, true, RecorderState::idle(), 0,
            "Select on screen", false, true, true, "0" },
        { "toolbar cut", std::nullopt, true, true, RecorderState::idle(), 1, "Reselect on screen", true, true, true,
            "88" },
        { "no window", RectD { 0.125, 0.25, 0.5, 0.5 }, false, false, RecorderState::idle(), 1, "Reselect on screen",
            true, true, false, "175" },
        { "recording", RectD { 0.125, 0.25, 0.5, 0.5 }, false, true, RecorderState::recording(), 1,
            "Reselect on screen", true, false, false, "225" },
    };
    for (const Row& row : rows) {
        // A fresh panel and store for each row, so no crop, toolbar setting or state carries over
        // to the next.
        Panel p(row.window);
        // Set for every row but expected to show only where hideToolbar is on; the other rows
        // prove that the stored 88 points alone cut nothing.
        p.h.set(keys::cropTopPoints, 88);
        p.h.set(keys::hideToolbar, row.hideToolbar);
        if (row.crop)
            p.h.crops.saveCustomCrop(*row.crop);
        p.h.setState(row.state);
        AreaTab& tab = p.area();
        EXPECT_EQ(tab.picker()->currentIndex(), row.segment) << row.name;
        EXPECT_EQ(tab.selectButton()->text().toStdString(), row.select) << row.name;
        EXPECT_EQ(!tab.resetButton()->isHidden(), row.segment == 1) << row.name;
        EXPECT_EQ(tab.marginsBox()->isVisible(), row.margins) << row.name;
        EXPECT_EQ(tab.marginsBox()->isEnabled(), row.marginsEnabled) << row.name;
        EXPECT_EQ(tab.picker()->isEnabled(), row.choosable) << row.name;
        EXPECT_EQ(tab.selectButton()->isEnabled(), row.choosable) << row.name;
        EXPECT_EQ(tab.marginValue(0)->text().toStdString(), row.top) << row.name;
        // Holds in every row, recording included: the controls are disabled one by one or by box,
        // never through the container that also holds the heading.
        EXPECT_TRUE(tab.controlsWithHeading()->isEnabled()) << row.name;
    }
}

TEST(AreaTab, ChoosingAreaRunsTheSelectionAndStoresNothingOnCancel)
{
    Panel p;
    AreaTab& tab = p.area();
    // Watches from before the click, so even a write that is undone after the cancel would be
    // caught.
    QSignalSpy writes(&p.h.settings, &SettingsStore::changed);
    QTest::mouseClick(tab.picker()->segmentButton(1), Qt::LeftButton);
    drainEvents();
    EXPECT_EQ(p.selector.calls, QStringList { QStringLiteral("Window 1") });
    EXPECT_TRUE(writes.isEmpty()) << writtenKeys(writes).join(u',').toStdString();
    // The click moved the picker to "Area", but with nothing stored it has to return to the
    // segment that matches the crop in force.
    EXPECT_EQ(tab.picker()->currentIndex(), 0);
    // The app comes back to the front after a cancelled selection as well as after a finished one,
    // hence 2 further down.
    EXPECT_EQ(p.broughtToFront, 1);

    p.selector.answer = RectD { 0.1, 0.1, 0.5, 0.5 };
    tab.selectButton()->click();
    drainEvents();
    EXPECT_EQ(p.h.crops.currentCrop(900), (RectD { 0.1, 0.1, 0.5, 0.5 }));
    EXPECT_EQ(tab.picker()->currentIndex(), 1);
    EXPECT_TRUE(tab.marginsBox()->isVisible());
    EXPECT_EQ(tab.selectButton()->text(), QStringLiteral("Reselect on screen"));
    EXPECT_EQ(p.broughtToFront, 2);

    // "Area" while custom does nothing; "Full window" goes back to the whole window.
    QTest::mouseClick(tab.picker()->segmentButton(1), Qt::LeftButton);
    EXPECT_EQ(p.selector.calls.size(), 2);
    QTest::mouseClick(tab.picker()->segmentButton(0), Qt::LeftButton);
    EXPECT_TRUE(isFullCrop(p.h.crops.currentCrop(900)));
    EXPECT_FALSE(tab.marginsBox()->isVisible());

    // Not idle: no selection and nothing brought forward.
    p.h.setState(RecorderState::countdown(3));
    detach(AreaTab::selectAreaOnScreen(p.h.services()));
    EXPECT_EQ(p.selector.calls.size(), 2);
    EXPECT_EQ(p.broughtToFront, 2);
}

TEST(AreaTab, MarginSliderWritesOnlyWhatTheUserDoes)
{
    Panel p;
    p.h.crops.saveCustomCrop({ 0.1, 0.1, 0.8, 0.8 });
    AreaTab& tab = p.area();
    ui::DoubleSlider* top = tab.marginSlider(0);
    // The top margin may not reach the bottom edge. That edge is at 0.1 + 0.8 = 0.9, yet the
    // slider's range ends at 0.6 of the height, 540 points.
    EXPECT_DOUBLE_EQ(top->maximumValue(), 0.6 * 900);
    QSignalSpy writes(&p.h.settings, &SettingsStore::changed);

    // Refreshing from the store writes nothing back.
    p.h.set(keys::cropH, 0.5);
    // Counted after the test's own write to the store, so any rise from here on comes from
    // refresh().
    const qsizetype afterOwnWrite = writes.size();
    tab.refresh();
    EXPECT_EQ(writes.size(), afterOwnWrite);

    // Dragging beyond the bottom edge is held at the crop's minimum gap, and the slider shows
    // what was stored.
    top->setSliderPosition(int(top->maximum()));
    // Moving the position and triggering the action is how Qt reports a user's drag. A plain
    // setValue() sends no actionTriggered, which is what sets a refresh apart from a user's move.
    top->triggerAction(QAbstractSlider::SliderMove);
    const RectD crop = p.h.crops.currentCrop(900);
    // The bottom edge is now 0.1 + 0.5 = 0.6 and the slider asks for 540 / 900 = 0.6, a crop of no
    // height. The top is held at 0.54 instead, leaving the gap of 0.06 and a margin of 486 points.
    EXPECT_NEAR(crop.maxY() - crop.minY(), 0.06, 1e-9);
    // A looser tolerance than for the crop, because a Qt slider holds whole-number positions and
    // the stored fraction need not fall on one.
    EXPECT_NEAR(top->doubleValue(), crop.minY() * 900, 0.01);
    EXPECT_EQ(tab.marginValue(0)->text(), marginText(crop.minY() * 900));
}

TEST(AreaTab, ToolbarSectionOnlyForABrowser)
{
    Panel p;
    EXPECT_TRUE(p.area().toolbarSection()->isHidden());
    // Window 2 is the harness's browser window; window 1, chosen by the panel, is not one, so the
    // section starts hidden.
    p.h.choose(2);
    EXPECT_FALSE(p.area().toolbarSection()->isHidden());
    // Puts the model straight into the detecting state with a note, so the spinner and the note
    // can be checked without a real measurement running.
    RecorderTestAccess::setToolbarDetection(*p.h.model, true, QStringLiteral("Measured 88 points."));
    EXPECT_TRUE(p.area().toolbarButton()->text().isEmpty()) << "a spinner instead of the label";
    EXPECT_EQ(p.area().toolbarNote()->text(), QStringLiteral("Measured 88 points."));
    RecorderTestAccess::setToolbarDetection(*p.h.model, false, std::nullopt);
    EXPECT_EQ(p.area().toolbarButton()->text(), QStringLiteral("Remove browser toolbar"));
    EXPECT_TRUE(p.area().toolbarNote()->isHidden());
}

TEST(CaptureTab, FreshStoreAndEveryControlWritesAndFollows)
{
    Panel p;
    CaptureTab& tab = p.capture();
    EXPECT_EQ(tab.qualityPicker()->currentText(), QStringLiteral("1080p"));
    EXPECT_EQ(tab.frameRatePicker()->currentIndex(), 0);
    EXPECT_EQ(tab.audioPicker()->currentText(), QStringLiteral("No audio"));
    EXPECT_FALSE(tab.microphoneBox()->isChecked());
    EXPECT_TRUE(tab.deviceRow()->isHidden());
    // Of the five overlay boxes just the last starts checked. Index 3, clicked below, is the
    // keystroke option.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(tab.overlayBox(i)->isChecked(), i == 4) << i;
    EXPECT_TRUE(p.camera().details()->isHidden());

    tab.qualityPicker()->setCurrentIndex(3);
    EXPECT_EQ(p.h.settings.stringValue(keys::qualityPreset), QStringLiteral("p2160"));
    QTest::mouseClick(tab.frameRatePicker()->segmentButton(1), Qt::LeftButton);
    // The frame rate is stored as a number, not as the segment's index: segment 1 writes 60, and
    // 30 written to the store selects segment 0.
    EXPECT_EQ(p.h.settings.intValue(keys::frameRate), 60);
    tab.overlayBox(3)->click();
    EXPECT_TRUE(p.h.settings.boolValue(keys::showKeystrokes));

    p.h.set(keys::frameRate, 30);
    EXPECT_EQ(tab.frameRatePicker()->currentIndex(), 0);
    p.h.set(keys::audioMode, QStringLiteral("app"));
    EXPECT_EQ(tab.audioPicker()->currentText(), QStringLiteral("App audio only"));
}

TEST(CaptureTab, MicrophoneAsksWhenTurnedOnFromAnywhere)
{
    // Counts the microphone calls made to the permission probe. Tests compare with an earlier
    // count, since building the harness may already have made some.
    auto requests = [](const RecordStepHarness& h) {
        return h.probes->calls.count(QStringLiteral("microphone"));
    };
    {
        // Already on when the tab is made: no request.
        RecordStepHarness h;
        // Stored before the panel exists, so the tab never sees the option go from off to on, the
        // change that sets off a request.
        h.set(keys::micEnabled, true);
        const int before = requests(h);
        OptionsPanel panel(h.services());
        drainEvents();
        EXPECT_EQ(requests(h), before);
    }
    Panel p;
    p.panel->showTab(OptionTab::capture);
    const int before = requests(p.h);
    p.capture().microphoneBox()->click();
    drainEvents();
    EXPECT_EQ(requests(p.h), before + 1);
    EXPECT_TRUE(p.capture().deviceRow()->isVisible());
    // Turns the option off, so that the write on the next line is a real change. The total of two
    // requests also shows that switching off asks nothing.
    p.capture().microphoneBox()->click();
    p.h.set(keys::micEnabled, true); // another screen turns it on
    drainEvents();
    EXPECT_EQ(requests(p.h), before + 2);

    // A refused microphone leaves the option on.
    p.h.probes->mic = AccessStatus::denied;
    p.h.set(keys::micEnabled, false);
    p.capture().microphoneBox()->click();
    drainEvents();
    EXPECT_TRUE(p.h.settings.boolValue(keys::micEnabled));
}

TEST(CaptureTab, StoredDeviceThatIsGoneStaysStored)
{
    RecordStepHarness h;
    // One microphone is listed, and its id differs from the one stored below, so the stored choice
    // matches no entry.
    h.devices->list = { { "alsa_input.usb", "USB Microphone" } };
    h.refresh();
    h.set(keys::micDeviceID, QStringLiteral("gone"));
    h.set(keys::micEnabled, true);
    OptionsPanel panel(h.services());
    panel.show();
    panel.tabBar()->button(OptionTab::capture)->click();
    drainEvents();
    DevicePicker* device = panel.captureTab()->devicePicker();
    ASSERT_TRUE(device->isVisible());
    // The entry that stands for no particular device, plus the one microphone. The missing device
    // gets no entry of its own, so the picker shows no selection (-1).
    EXPECT_EQ(device->count(), 2);
    EXPECT_EQ(device->currentIndex(), -1);
    EXPECT_EQ(h.settings.stringValue(keys::micDeviceID), QStringLiteral("gone"));

    // QComboBox sends activated only for a user's choice, so emitting it here plays that choice.
    // Selecting from code would not do, and must not, or showing -1 above would overwrite the
    // stored id.
    device->activated(1);
    EXPECT_EQ(h.settings.stringValue(keys::micDeviceID), QStringLiteral("alsa_input.usb"));
    device->activated(0);
    EXPECT_EQ(h.settings.stringValue(keys::micDeviceID), QString());
}

TEST(CaptureTab, DeviceRowListsMicrophonesPluggedInSinceThePageOpened)
{
    Panel p;
    p.panel->showTab(OptionTab::capture);
    DevicePicker* device = p.capture().devicePicker();
    // Starts at 1 to leave out the fixed first entry, so the result holds just the microphones.
    const auto names = [device] {
        QStringList items;
        for (int i = 1; i < device->count(); ++i)
            items << device->itemText(i);
        return items;
    };
    // The list changes after the panel was built and nothing announces it; turning the microphone
    // on makes the row appear, and that is when the list has to be read again.
    p.h.devices->list = { { "alsa_input.usb", "USB Microphone" } };
    p.capture().microphoneBox()->click();
    drainEvents();
    EXPECT_EQ(names(), QStringList { QStringLiteral("USB Microphone") });

    // The row appears again when its tab comes back.
    p.h.devices->list.push_back({ "alsa_input.pci", "Built-in Audio" });
    // Leaving the tab and coming back hides and shows the row without touching a setting, so the
    // new name can only come from reading the list on show.
    p.panel->showTab(OptionTab::camera);
    p.panel->showTab(OptionTab::capture);
    drainEvents();
    EXPECT_EQ(names(), (QStringList { QStringLiteral("USB Microphone"), QStringLiteral("Built-in Audio") }));
}

TEST(CaptureTab, KeystrokeHintShowsOnlyWhileKeysCannotBeSeen)
{
    Panel p;
    QWidget* hint = p.capture().keystrokeHint();
    PermissionService& permissions = p.h.model->permissions();
    // Counts how often the probe was asked whether keys can be seen; a growing count means the tab
    // caused a new check.
    const auto reads = [&p] { return p.h.probes->calls.count(QStringLiteral("input")); };
    int before = reads();
    p.h.set(keys::showKeystrokes, true);
    EXPECT_TRUE(hint->isHidden()) << "keys can be seen";
    EXPECT_EQ(reads(), before) << "already known: nothing is asked";
    p.h.set(keys::showKeystrokes, false);

    p.h.probes->input = false;
    // Makes the service learn that keys can't be seen. The count is taken again afterwards, so
    // that this refresh isn't mistaken for the check the option sets off.
    permissions.refresh();
    before = reads();
    p.h.set(keys::showKeystrokes, true); // asks again, still none
    EXPECT_EQ(reads(), before + 1);
    EXPECT_FALSE(hint->isHidden());
    p.h.probes->input = true;
    // The option isn't touched here, so the hint has to follow the permission service as well as
    // the setting.
    permissions.refresh(); // the session can see keys now
    EXPECT_TRUE(hint->isHidden());
    EXPECT_TRUE(p.h.settings.boolValue(keys::showKeystrokes));
}

TEST(CaptureAndCameraTabs, EveryControlButTheHeadingIsDisabledUnlessIdle)
{
    Panel p;
    // Both options are on, so the device row and the camera details are in use and are checked
    // along with the rest.
    p.h.set(keys::micEnabled, true);
    p.h.set(keys::webcamEnabled, true);
    p.h.setState(RecorderState::paused());
    // findChildren goes through all levels and includes hidden widgets, so a control added to this
    // container later is covered without changing the test.
    for (QWidget* w : p.capture().controls()->findChildren<QWidget*>())
        EXPECT_FALSE(w->isEnabled()) << w->metaObject()->className();
    // The tab itself stays enabled, since in Qt a disabled parent would disable the heading as
    // well.
    EXPECT_TRUE(p.capture().isEnabled());
    for (QWidget* w : p.camera().findChildren<QWidget*>())
        EXPECT_FALSE(w->isEnabled()) << w->metaObject()->className();
    p.h.setState(RecorderState::idle());
    EXPECT_TRUE(p.capture().qualityPicker()->isEnabled());
    EXPECT_TRUE(p.camera().webcamSwitch()->isEnabled());
}

TEST(CameraTab, WebcamListsCamerasAsksAndStoresItsChoices)
{
    Panel p;
    // Set before the webcam is switched on, because the picker is filled from this list when the
    // details appear.
    p.h.cameraList = { { "/dev/video0", "Integrated Camera" } };
    const int before = p.h.probes->calls.count(QStringLiteral("camera"));
    p.panel->tabBar()->button(OptionTab::camera)->click();
    CameraTab& tab = p.camera();
    tab.webcamSwitch()->click();
    drainEvents();
    EXPECT_TRUE(p.h.settings.boolValue(keys::webcamEnabled));
    // Asks for more calls rather than exactly one, so reading the status along with the request
    // doesn't fail the test.
    EXPECT_GT(p.h.probes->calls.count(QStringLiteral("camera")), before);
    EXPECT_TRUE(tab.details()->isVisible());
    EXPECT_EQ(tab.cameraPicker()->count(), 2);
    EXPECT_EQ(tab.cameraPicker()->itemText(0), QStringLiteral("Default camera"));

    // Corner buttons go by index: 0 is top left and 3 bottom right. They exclude one another, as
    // the checks after the click show.
    EXPECT_TRUE(tab.cornerButton(3)->isChecked()) << "bottom right by default";
    tab.cornerButton(0)->click();
    EXPECT_EQ(p.h.settings.stringValue(keys::webcamCorner), QStringLiteral("topLeft"));
    EXPECT_TRUE(tab.cornerButton(0)->isChecked());
    EXPECT_FALSE(tab.cornerButton(3)->isChecked());
    QTest::mouseClick(tab.sizePicker()->segmentButton(2), Qt::LeftButton);
    EXPECT_EQ(p.h.settings.stringValue(keys::webcamSize), QStringLiteral("large"));
    tab.mirrorBox()->click();
    // Mirroring is on in a fresh store, so a single click stores false.
    EXPECT_FALSE(p.h.settings.boolValue(keys::webcamMirror));
}

TEST(FrameTab, ControlsAppearWithTheStyleAndWriteTheirSettings)
{
    Panel p;
    p.panel->tabBar()->button(OptionTab::frame)->click();
    FrameTab& tab = p.frame();
    EXPECT_TRUE(tab.details()->isHidden());
    tab.beautifySwitch()->click();
    EXPECT_TRUE(p.h.settings.boolValue(keys::styleEnabled));
    EXPECT_TRUE(tab.details()->isVisible());
    EXPECT_TRUE(tab.swatch(BackgroundPreset::midnight)->isChecked());
    EXPECT_TRUE(tab.imageRow()->isHidden());
    EXPECT_TRUE(tab.colorRow()->isHidden());
    EXPECT_EQ(tab.valueLabel(FrameSlider::padding)->text(), QStringLiteral("8%"));
    EXPECT_EQ(tab.valueLabel(FrameSlider::border)->text(), QStringLiteral("Off"));

    tab.swatch(BackgroundPreset::custom)->click();
    EXPECT_EQ(p.h.settings.stringValue(keys::styleBackground), QStringLiteral("custom"));
    EXPECT_TRUE(tab.colorRow()->isVisible());

    // A colour picked with transparency is stored opaque, in upper case.
    tab.setColorPicker([](const QColor&, const QString&) { return QColor::fromRgbF(0.5f, 0.0f, 1.0f, 0.3f); });
    tab.colorButton(0)->click();
    EXPECT_EQ(p.h.settings.stringValue(keys::styleColorA), QStringLiteral("#8000FF"));

    ui::DoubleSlider* shadow = tab.slider(FrameSlider::shadow);
    shadow->setSliderPosition(29);
    shadow->triggerAction(QAbstractSlider::SliderMove);
    EXPECT_DOUBLE_EQ(p.h.settings.doubleValue(keys::styleShadow), 0.29);
    // The label drops the fraction instead of rounding: 0.29 × 100 is 28.999… as a double, so it
    // reads 28% while the stored value is exactly the 0.29 asked for.
    EXPECT_EQ(tab.valueLabel(FrameSlider::shadow)->text(), QStringLiteral("28%"));
    // Written to the store and not through the slider, so both label and slider must follow. The
    // border reads as a plain number, and as "Off" in a fresh store.
    p.h.set(keys::styleBorder, 2.5);
    EXPECT_EQ(tab.valueLabel(FrameSlider::border)->text(), QStringLiteral("2.5"));
    EXPECT_DOUBLE_EQ(tab.slider(FrameSlider::border)->doubleValue(), 2.5);

    QTest::mouseClick(tab.titleBarPicker()->segmentButton(2), Qt::LeftButton);
    EXPECT_EQ(p.h.settings.stringValue(keys::styleTitleBar), QStringLiteral("dark"));

    p.h.setState(RecorderState::recording());
    EXPECT_FALSE(tab.beautifySwitch()->isEnabled());
}

TEST(FrameTab, PictureSwatchAsksForAPictureOnlyWhenThereIsNone)
{
    Panel p;
    p.h.set(keys::styleEnabled, true);
    p.panel->showTab(OptionTab::frame);
    FrameTab& tab = p.frame();
    tab.swatch(BackgroundPreset::image)->click();
    // No picture is stored yet, so choosing the swatch opens the chooser. Its cancel doesn't take
    // back the background, which was written first or kept regardless.
    EXPECT_EQ(p.h.chooser.calls, 1);
    EXPECT_EQ(p.h.settings.stringValue(keys::styleBackground), QStringLiteral("image")) << "kept after a cancel";
    EXPECT_TRUE(tab.imageRow()->isVisible());

    // An empty file is enough: whether to ask depends on the file being there, not on a readable
    // picture in it.
    QFile file(p.h.images.fileURL());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // Moves to another background first, so that the next click really selects the picture again.
    tab.swatch(BackgroundPreset::midnight)->click();
    tab.swatch(BackgroundPreset::image)->click();
    EXPECT_EQ(p.h.chooser.calls, 1);
}

TEST(FrameTab, PresetsSaveApplyAndDelete)
{
    Panel p;
    FrameTab& tab = p.frame();
    p.h.set(keys::stylePadding, 12);
    p.h.set(keys::styleImageVersion, 7);

    // The raw stored value is compared, so writing even an empty list for a rejected name would
    // show up.
    const QJsonValue before = p.h.settings.value(keys::stylePresets);
    // A name is trimmed before use, and one that is blank after that saves nothing.
    tab.savePreset(QStringLiteral("   "));
    EXPECT_EQ(p.h.settings.value(keys::stylePresets), before);

    tab.savePreset(QStringLiteral("  Demo\t"));
    ASSERT_EQ(tab.presets().size(), 1);
    EXPECT_EQ(tab.presets()[0].name, QStringLiteral("Demo"));
    EXPECT_TRUE(tab.presets()[0].style.enabled) << "saved switched on though the style is off";
    // Reads the presets back from the store, which proves they were saved and not just kept by the
    // tab.
    EXPECT_EQ(StylePreset::loadAll(p.h.settings).size(), 1);

    // Moves the padding away from the saved 12, so that finding 12 again can only be the preset's
    // doing.
    p.h.set(keys::stylePadding, 3);
    tab.applyPreset(tab.presets()[0]);
    EXPECT_TRUE(p.h.settings.boolValue(keys::styleEnabled));
    EXPECT_DOUBLE_EQ(p.h.settings.doubleValue(keys::stylePadding), 12);
    EXPECT_EQ(p.h.settings.intValue(keys::styleImageVersion), 7);

    // Names may repeat. New presets go to the end, so the two are at 1 and 2 after "Demo", and
    // only the id tells them apart.
    tab.savePreset(QStringLiteral("A"));
    tab.savePreset(QStringLiteral("A"));
    // Copied before the deletion, which changes the list it comes from.
    const QUuid second = tab.presets()[2].id;
    tab.deletePreset(second);
    ASSERT_EQ(tab.presets().size(), 2);
    EXPECT_EQ(tab.presets()[1].name, QStringLiteral("A"));
    EXPECT_NE(tab.presets()[1].id, second);
    EXPECT_EQ(StylePreset::loadAll(p.h.settings).size(), 2);
}

TEST(FrameTab, PresetsMenuShowsNamesAsTheyStand)
{
    Panel p;
    FrameTab& tab = p.frame();
    tab.savePreset(QStringLiteral("Tom & Jerry"));
    tab.savePreset(QStringLiteral("R&D"));
    QMenu* menu = tab.presetsButton()->menu();
    // Sends the signal by hand so that whatever the menu does on opening happens without it
    // popping up and waiting for input.
    emit menu->aboutToShow();

    // What a person reads (and a screen reader says) for each item of the menu and its submenu.
    QStringList shown;
    const auto collect = [&shown](QMenu* from) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(from);
        // If Qt offers no interface for the menu, nothing is collected and the counts below fail,
        // instead of a null pointer being read.
        for (int i = 0; face && i < face->childCount(); ++i)
            shown << face->child(i)->text(QAccessible::Name);
    };
    collect(menu);
    QMenu* remove = nullptr;
    // The submenu has no accessor, so it is found as the action that carries a menu of its own.
    for (QAction* action : menu->actions())
        if (action->menu())
            remove = action->menu();
    ASSERT_NE(remove, nullptr);
    collect(remove);
    // Two means once in the menu and once in the submenu. Qt takes a single & in an action's text
    // as a shortcut mark and drops it, so an unescaped "R&D" would be read as "RD".
    EXPECT_EQ(shown.count(QStringLiteral("Tom & Jerry")), 2) << shown.join(u'|').toStdString();
    EXPECT_EQ(shown.count(QStringLiteral("R&D")), 2) << shown.join(u'|').toStdString();
}
