// The record step as the user reaches it in the program, over the real engine on the test
// desktop: a fixture window chosen on the window step shows in the preview; the record button
// counts down and records with the desktop's sine microphone; pause, resume and stop; the
// saved recording's row on the Recordings page. Serial: the recorded window must stay
// uncovered by other tests' windows.
#include "common/FakeHotKeyGrabber.h"
#include "common/Fixtures.h"
#include "library/RecordingRow.h"
#include "library/RecordingsView.h"
#include "model/CropMemory.h"
#include "model/Formatting.h"
#include "model/SaveFolder.h"
#include "model/SettingsKeys.h"
#include "model/SettingsStore.h"
#include "platform/desktop/NotificationCenter.h"
#include "platform/desktop/PathBookmarks.h"
#include "setup/AreaTab.h"
#include "setup/CropEditorSheet.h"
#include "setup/OptionTabBar.h"
#include "setup/OptionsPanel.h"
#include "setup/PreviewCard.h"
#include "setup/RecordBar.h"
#include "setup/RecordStepView.h"
#include "setup/RecordingPage.h"
#include "setup/StyledPreview.h"
#include "setup/WindowPickerStep.h"
#include "shell/AppModel.h"
#include "shell/MainWindow.h"
#include "ui/LevelMeter.h"
#include "ui/RecordButton.h"
#include "ui/WindowCard.h"
#include "workflow/RecorderViewModel.h"
#include "workflow/RecorderWindows.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace bastovin::test {
namespace {

using namespace Qt::StringLiterals;
using Kind = RecorderState::Kind;

// Limits for a loaded machine under the sanitizers: a recording starts, and its file is
// finished, in well under these.
constexpr int kStartMs = 60000;
constexpr int kTickMs = 30000;

// The program's model and main window as BastovinApp builds them (the real recorder, engine,
// crops and area selector), with settings and a save folder of their own and no global keys.
struct Program {
    QTemporaryDir folder;
    SettingsStore settings { folder.filePath(u"settings.json"_s) };
    PathBookmarks bookmarks;
    SaveFolder saveFolder { settings, bookmarks, folder.filePath(u"Bastovin"_s), folder.path() };
    CropMemory crops { settings };
    NotificationCenter notifications;
    std::unique_ptr<shell::AppModel> model;

    Program()
    {
        QDir().mkpath(saveFolder.defaultFolder());
        settings.set(keys::windowCategory, u"all"_s);
        settings.set(keys::micEnabled, true);
        settings.set(keys::notifyOnFinish, false);
        shell::AppModel::Services services
            = shell::AppModel::Services::forDesktop(settings, saveFolder, crops, notifications, [] { });
        services.grabber = std::make_unique<FakeHotKeyGrabber>();
        model = std::make_unique<shell::AppModel>(std::move(services));
        model->setMainWindowPresenter([this] { shell::MainWindow::show(*model); });
        model->showMainWindow();
    }

    ~Program()
    {
        shell::MainWindow::releaseShared();
        model.reset();
    }

    template <typename T> T* find() const { return shell::MainWindow::shared()->findChild<T*>(); }
    RecorderViewModel& recorder() const { return model->recorder(); }
};

std::optional<CaptureWindow> listed(const RecorderViewModel& recorder, const QString& title)
{
    for (const CaptureWindow& window : recorder.catalogue().windows())
        if (window.title == title)
            return window;
    return std::nullopt;
}

bool near(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) < 24 && std::abs(a.green() - b.green()) < 24
        && std::abs(a.blue() - b.blue()) < 24;
}

// The window step lists the window titled `title`; a click on its card leads to the record
// step, which comes on screen.
void chooseOnTheWindowStep(const Program& program, const QString& title, setup::RecordStepView** shown)
{
    RecorderViewModel& recorder = program.recorder();
    // The page is made on the pass after the main window's.
    setup::RecordingPage* page = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (page = program.find<setup::RecordingPage>()) != nullptr; }, kStartMs));
    ASSERT_TRUE(waitUntil([&] { return listed(recorder, title).has_value(); }, kStartMs));
    ui::WindowCard* card = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        card = page->windowStep()->card(listed(recorder, title)->id);
        return card && card->isVisible();
    }, kTickMs));
    QTest::mouseClick(card, Qt::LeftButton, {}, card->cardRect().center().toPoint());
    ASSERT_EQ(recorder.catalogue().step(), RecorderStep::options);
    auto* step = qobject_cast<setup::RecordStepView*>(page->recordStep());
    ASSERT_TRUE(step);
    ASSERT_TRUE(waitUntil([&] { return step->isVisible(); }, kTickMs));
    *shown = step;
}

TEST(RecordStep, RecordsTheChosenWindowFromThePreviewToItsRow)
{
    // To the right of the main window, which the window manager centres on the 1920-wide screen.
    const QString title = uniqueTitle(u"Record step"_s);
    const QColor colour(0x20, 0xA0, 0x60);
    FixtureWindow target({ u"--title"_s, title, u"--color"_s, u"20A060"_s, u"--size"_s, u"300x200"_s, u"--pos"_s,
        u"1600,820"_s });
    Program program;
    RecorderViewModel& recorder = program.recorder();
    setup::RecordStepView* step = nullptr;
    ASSERT_NO_FATAL_FAILURE(chooseOnTheWindowStep(program, title, &step));

    // The preview draws the window's own picture.
    setup::PreviewCard* preview = step->previewCard();
    EXPECT_EQ(preview->headerTitle(), u"Ready to record"_s);
    ASSERT_TRUE(waitUntil([&] {
        return preview->previewMode() == setup::PreviewCard::PreviewMode::styled
            && !preview->styledPreview()->inputs().thumbnail.isNull();
    }, kTickMs));
    EXPECT_EQ(preview->styledPreview()->inputs().title, title);
    const QImage drawn = preview->styledPreview()->grab().toImage();
    EXPECT_TRUE(near(drawn.pixelColor(preview->styledPreview()->drawingRect().center().toPoint()), colour))
        << drawn.pixelColor(drawn.rect().center()).name().toStdString();

    // Record: the countdown on the button, then the time counts and the meter follows the sine.
    setup::RecordBar* bar = step->optionsPanel()->recordBar();
    QStringList countdown;
    QObject::connect(&recorder, &RecorderViewModel::stateChanged, bar, [&](RecorderState state) {
        if (state.is(Kind::countdown))
            countdown << bar->recordButton()->text();
    });
    QTest::mouseClick(bar->recordButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return recorder.state().is(Kind::recording); }, kStartMs))
        << recorder.notice().value_or(Notice()).message.toStdString();
    ASSERT_FALSE(countdown.isEmpty());
    EXPECT_EQ(countdown.front(), u"Cancel (3)"_s);
    EXPECT_EQ(preview->recordingCaption(), u"REC"_s);
    EXPECT_EQ(bar->controls(), setup::RecordBar::Controls::pauseAndStop);
    EXPECT_TRUE(bar->showsLevel());
    const QString started = bar->timeText();
    EXPECT_TRUE(waitUntil([&] { return bar->timeText() != started; }, kTickMs)) << started.toStdString();
    EXPECT_TRUE(waitUntil([&] { return bar->levelMeter()->level() > 0.05; }, kTickMs));

    // Pause takes effect once the first picture is written; until then a click is ignored.
    ASSERT_TRUE(waitUntil([&] {
        if (recorder.state().is(Kind::recording))
            QTest::mouseClick(bar->pauseButton(), Qt::LeftButton);
        return recorder.state().is(Kind::paused);
    }, kTickMs));
    EXPECT_EQ(bar->pauseButton()->text(), u"Resume"_s);
    EXPECT_EQ(preview->recordingCaption(), u"PAUSED"_s);
    QTest::mouseClick(bar->pauseButton(), Qt::LeftButton);
    ASSERT_TRUE(recorder.state().is(Kind::recording));
    EXPECT_EQ(bar->pauseButton()->text(), u"Pause"_s);
    const QString resumed = bar->timeText();
    EXPECT_TRUE(waitUntil([&] { return bar->timeText() != resumed; }, kTickMs)) << resumed.toStdString();

    QTest::mouseClick(bar->stopButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return recorder.state().is(Kind::idle); }, kStartMs));
    ASSERT_TRUE(recorder.lastRecording()) << recorder.notice().value_or(Notice()).message.toStdString();
    const QString path = *recorder.lastRecording();
    EXPECT_EQ(QFileInfo(path).absolutePath(), QDir(program.saveFolder.defaultFolder()).absolutePath());
    EXPECT_TRUE(bar->showsLastRecording());

    // The Recordings page lists it with its name and its size on disk.
    program.model->setSelection(shell::SidebarItem::recordings);
    auto* library = program.find<RecordingsView>();
    ASSERT_TRUE(library);
    const QString size = formatByteCount(QFileInfo(path).size());
    RecordingRow* row = nullptr;
    EXPECT_TRUE(waitUntil([&] {
        row = nullptr;
        for (RecordingRow* r : library->rows())
            if (r->item().url == path)
                row = r;
        return row && row->isVisible() && row->look().chips.contains(size);
    }, kTickMs)) << size.toStdString();
    ASSERT_TRUE(row);
    EXPECT_EQ(row->accessibleName(), QFileInfo(path).completeBaseName());
}

// The Area tab's "Editor" opens the program's crop editor over the chosen window; its 16:9
// preset and "Apply Crop" make that the crop in force.
TEST(RecordStep, TheAreaTabsEditorStoresTheCropItApplies)
{
    const QString title = uniqueTitle(u"Crop editor"_s);
    FixtureWindow target({ u"--title"_s, title, u"--size"_s, u"400x400"_s, u"--pos"_s, u"1500,600"_s });
    Program program;
    setup::RecordStepView* step = nullptr;
    ASSERT_NO_FATAL_FAILURE(chooseOnTheWindowStep(program, title, &step));
    ASSERT_TRUE(isFullCrop(program.crops.currentCrop(400)));

    setup::OptionsPanel* options = step->optionsPanel();
    QTest::mouseClick(options->tabBar()->button(setup::OptionTab::area), Qt::LeftButton);
    auto* editorButton = options->areaTab()->findChild<QPushButton*>(u"area.editor"_s);
    ASSERT_TRUE(editorButton);
    ASSERT_TRUE(waitUntil([&] { return editorButton->isVisible() && editorButton->isEnabled(); }, kTickMs));
    QTest::mouseClick(editorButton, Qt::LeftButton);

    QPointer<setup::CropEditorSheet> editor;
    ASSERT_TRUE(waitUntil([&] {
        editor = shell::MainWindow::shared()->findChild<setup::CropEditorSheet*>();
        return editor && editor->isVisible();
    }, kTickMs));
    QPushButton* wide = nullptr;
    QPushButton* apply = nullptr;
    for (QPushButton* button : editor->findChildren<QPushButton*>()) {
        if (button->text() == u"16:9"_s)
            wide = button;
        if (button->text() == u"Apply Crop"_s)
            apply = button;
    }
    ASSERT_TRUE(wide && apply);
    QTest::mouseClick(wide, Qt::LeftButton);
    QTest::mouseClick(apply, Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return editor.isNull(); }, kTickMs)) << "the editor closes once applied";

    EXPECT_TRUE(program.settings.boolValue(keys::customCropEnabled));
    const RectD crop = program.crops.currentCrop(400);
    ASSERT_GT(crop.h, 0.0);
    // A square window: the widest 16:9 box spans it and is 9/16 of it high.
    EXPECT_NEAR(crop.w / crop.h, 16.0 / 9.0, 0.02) << crop.w << " x " << crop.h;
    EXPECT_FALSE(isFullCrop(crop));
}

} // namespace
} // namespace bastovin::test
