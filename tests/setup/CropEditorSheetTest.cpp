// The crop editor: what Apply, Return, Cancel and Escape leave in the settings, the presets,
// and the window's snapshot arriving late or after the editor has gone.
#include "CropFakes.h"
#include "common/WorkflowFakes.h"
#include "model/SettingsKeys.h"
#include "setup/CropBoxOverlay.h"
#include "setup/CropCanvas.h"
#include "setup/CropEditorSheet.h"
#include "ui/Motion.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace bastovin;
using namespace bastovin::setup;
using namespace bastovin::setup::testing;

namespace {

// Every test gets a settings store in its own temporary directory, a fake window source and an 800
// × 600 window. Crops are fractions of that window, which the worked numbers in the tests rely on.
class CropEditorSheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The motion switch outlives the fixture, so TearDown has to turn it on again for the
        // tests that run afterwards.
        ui::motion::setEnabled(false);
        window.id = 7;
        window.frame = { 100, 50, 800, 600 };
        QImage picture(800, 600, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        source->screenshot = CaptureService::Screenshot { picture, 1 };
    }
    void TearDown() override { ui::motion::setEnabled(true); }

    std::unique_ptr<CropEditorSheet> open()
    {
        // The null image means the editor opens with no first picture, so any picture it shows
        // later came from the source's snapshot.
        auto editor = std::make_unique<CropEditorSheet>(
            window, QImage(), CropEditorServices { &settings.store, &settings.crops, source });
        editor->show();
        return editor;
    }

    void storeCrop(const RectD& crop) { settings.storeCrop(crop); }
    RectD storedCrop() const { return settings.storedCrop(); }

    static QPushButton* button(QWidget& in, const QString& text)
    {
        // The first button with exactly this text wins. The result is null when there is none, and
        // a caller that clicks without checking would crash.
        for (auto* b : in.findChildren<QPushButton*>())
            if (b->text() == text)
                return b;
        return nullptr;
    }

    static void dragOn(QWidget& widget, QPointF from, QPointF to)
    {
        // sendEvent delivers each event before it returns, so the crop can be read straight after
        // the drag. The pointer jumps to its end in a single move, which therefore has to be long
        // enough to start a drag by itself.
        QMouseEvent down(QEvent::MouseButtonPress, from, widget.mapToGlobal(from), Qt::LeftButton, Qt::LeftButton,
            Qt::NoModifier);
        QApplication::sendEvent(&widget, &down);
        QMouseEvent move(
            QEvent::MouseMove, to, widget.mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&widget, &move);
        QMouseEvent up(
            QEvent::MouseButtonRelease, to, widget.mapToGlobal(to), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&widget, &up);
    }

    CropSettings settings;
    std::shared_ptr<test::FakeWindowSource> source = std::make_shared<test::FakeWindowSource>();
    CaptureWindow window;
};

::testing::AssertionResult near(const RectD& a, const RectD& b, double within = 1e-9)
{
    if (std::abs(a.x - b.x) <= within && std::abs(a.y - b.y) <= within && std::abs(a.w - b.w) <= within
        && std::abs(a.h - b.h) <= within)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.w << ", " << a.h << ")";
}

TEST_F(CropEditorSheetTest, AHandleDraggedThenReturnStoresTheBox)
{
    storeCrop({ 0.1, 0.1, 0.5, 0.5 });
    auto editor = open();
    CropBoxOverlay* overlay = editor->overlay();
    ASSERT_TRUE(near(overlay->crop(), { 0.1, 0.1, 0.5, 0.5 })) << "starts from the crop in force";

    // The bottom-right handle a fifth of the picture to the right.
    const QPointF handle = overlay->handleCenter(CropHandle::br);
    // A fifth of the content's width is 0.2 in crop fractions, so the width goes from 0.5 to 0.7
    // while the top-left corner and the height stay. The right edge ends at 0.8, well away from
    // the window's edge and its snapping.
    dragOn(*overlay, handle, handle + QPointF(overlay->contentRect().width() / 5, 0));
    EXPECT_TRUE(near(overlay->crop(), { 0.1, 0.1, 0.7, 0.5 }, 0.002));
    EXPECT_TRUE(near(storedCrop(), { 0.1, 0.1, 0.5, 0.5 })) << "nothing stored before Apply";

    QTest::keyClick(editor.get(), Qt::Key_Return);
    EXPECT_EQ(editor->result(), QDialog::Accepted);
    // Compared with the overlay's crop, because the dragged box is only known to within 0.002
    // while storing it should lose nothing.
    EXPECT_TRUE(near(storedCrop(), overlay->crop()));
    EXPECT_TRUE(settings.store.boolValue(keys::customCropEnabled));
}

TEST_F(CropEditorSheetTest, APresetThenApplyStoresThePresetsBox)
{
    auto editor = open();
    QPushButton* wide = button(*editor, QStringLiteral("16:9"));
    ASSERT_TRUE(wide);
    // The width of 0.9 is 720 points, which at 16:9 gives a height of 405, or 0.675 of 600.
    // Centring leaves (1 - 0.675) / 2 = 0.1625 above the box.
    wide->click();
    // 16:9 in an 800 × 600 window: 0.9 of the width, centred on the full box.
    EXPECT_TRUE(near(editor->overlay()->crop(), { 0.05, 0.1625, 0.9, 0.675 }));
    // Return after a click on a preset still applies.
    QTest::keyClick(editor.get(), Qt::Key_Return);
    EXPECT_EQ(editor->result(), QDialog::Accepted);
    EXPECT_TRUE(near(storedCrop(), { 0.05, 0.1625, 0.9, 0.675 }));
}

TEST_F(CropEditorSheetTest, CancelAndEscapeLeaveTheSettingsUntouched)
{
    storeCrop({ 0.2, 0.2, 0.3, 0.3 });
    for (const bool byKey : { false, true }) {
        auto editor = open();
        // Created after the crop is stored and the editor opened, so it counts only what happens
        // from here on. It also notices a write to a setting other than the crop's four numbers.
        QSignalSpy writes(&settings.store, &SettingsStore::anyChanged);
        button(*editor, QStringLiteral("Full window"))->click();
        // After "Full window" the hint is shown, so this drag draws a new box. The editor then
        // holds a crop different from the stored one, without which leaving the settings alone
        // would prove nothing.
        dragOn(*editor->overlay(), { 30, 30 }, { 200, 200 });
        if (byKey)
            QTest::keyClick(editor.get(), Qt::Key_Escape);
        else
            button(*editor, QStringLiteral("Cancel"))->click();
        EXPECT_EQ(editor->result(), QDialog::Rejected);
        EXPECT_EQ(writes.size(), 0) << (byKey ? "Escape" : "Cancel");
        EXPECT_TRUE(near(storedCrop(), { 0.2, 0.2, 0.3, 0.3 }));
    }
}

TEST_F(CropEditorSheetTest, ApplyingTheFullWindowClearsTheCustomCrop)
{
    storeCrop({ 0.2, 0.2, 0.3, 0.3 });
    auto editor = open();
    button(*editor, QStringLiteral("Full window"))->click();
    EXPECT_TRUE(editor->overlay()->showsHint());
    button(*editor, QStringLiteral("Apply Crop"))->click();
    EXPECT_FALSE(settings.store.boolValue(keys::customCropEnabled));
}

TEST_F(CropEditorSheetTest, BelowToolbarOnlyMovesTheBox)
{
    // 150 points of the 600-point window are 0.25, so the box starts there and keeps the remaining
    // 0.75 of the height.
    settings.store.set(keys::cropTopPoints, 150.0);
    auto editor = open();
    QSignalSpy writes(&settings.store, &SettingsStore::anyChanged);
    button(*editor, QStringLiteral("Below toolbar"))->click();
    EXPECT_TRUE(near(editor->overlay()->crop(), { 0, 0.25, 1, 0.75 }));
    EXPECT_EQ(writes.size(), 0);
}

TEST_F(CropEditorSheetTest, TheHintNamesTheButtonThatAppliesTheWholeWindow)
{
    auto editor = open();
    const QString named = editor->overlay()->fullWindowButton();
    EXPECT_TRUE(button(*editor, named)) << named.toStdString();
}

TEST_F(CropEditorSheetTest, ASnapshotArrivingLateReplacesThePictureOneAfterCloseIsIgnored)
{
    source->holdSnapshots = true;
    auto editor = open();
    // Waiting for the call first shows that the snapshot was requested and is being held;
    // otherwise the missing picture could just mean that nobody had asked yet.
    ASSERT_TRUE(QTest::qWaitFor([&] { return source->snapshotCalls == 1; }, 30000));
    EXPECT_FALSE(editor->canvas()->hasPicture());
    source->snapshotGate.open();
    EXPECT_TRUE(QTest::qWaitFor([&] { return editor->canvas()->hasPicture(); }, 30000));

    // A second editor closes before its snapshot comes.
    auto* second = CropEditorSheet::present(
        window, QImage(), CropEditorServices { &settings.store, &settings.crops, source }, nullptr);
    // The editor deletes itself, so the raw pointer dangles afterwards; the QPointer turns null at
    // that moment and can still be asked.
    QPointer<CropEditorSheet> watch(second);
    ASSERT_TRUE(QTest::qWaitFor([&] { return source->snapshotCalls == 2; }, 30000));
    second->reject();
    ASSERT_TRUE(QTest::qWaitFor([&] { return watch.isNull(); }, 30000)) << "deletes itself once closed";
    // The held snapshot is let go with its editor already destroyed. No expectation follows: the
    // test passes by getting through the pending events without a crash.
    source->snapshotGate.open();
    QApplication::processEvents();
}

TEST_F(CropEditorSheetTest, AFailedSnapshotKeepsTheFirstPicture)
{
    source->screenshot.reset();
    QImage thumbnail(160, 120, QImage::Format_RGB32);
    thumbnail.fill(Qt::gray);
    CropEditorSheet editor(window, thumbnail, CropEditorServices { &settings.store, &settings.crops, source });
    editor.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return source->snapshotCalls == 1; }, 30000));
    // The thumbnail already counts as a picture, so the check means something only once the failed
    // snapshot has had its chance to replace it.
    QApplication::processEvents();
    EXPECT_TRUE(editor.canvas()->hasPicture());
}

} // namespace
