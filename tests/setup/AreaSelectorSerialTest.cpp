// The area selector over a real window of the test desktop, driven with xdotool: where the panel
// lies, what a drawn box, Return, Escape and "Full window" give, one selection at a time, and
// the keyboard given back. Serial: it takes the keyboard and moves the pointer.
#include "CropFakes.h"
#include "common/Fixtures.h"
#include "common/TestDesktop.h"
#include "model/SettingsKeys.h"
#include "platform/x11/CompositingManager.h"
#include "platform/x11/Windows.h"
#include "setup/AreaSelector.h"
#include "setup/AreaSelectorView.h"
#include "setup/CropBoxOverlay.h"
#include "setup/SelectorBar.h"
#include "setup/SelectorPanel.h"
#include "ui/Motion.h"
#include "workflow/EngineAdapters.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <gtest/gtest.h>

namespace bastovin::setup {
namespace {

using namespace Qt::StringLiterals;
using test::await;
using test::FixtureWindow;
using test::run;
using test::waitUntil;

// The fixture's colour, and what it looks like under the dimming outside the box.
constexpr QRgb fixtureColour = 0x3080c0;

class AreaSelectorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::motion::setEnabled(false);
        ASSERT_TRUE(window.id());
        // Listed as the recorder would list it.
        ASSERT_TRUE(waitUntil([&] { return listed().id == window.id(); }, 20000));
    }
    void TearDown() override { ui::motion::setEnabled(true); }

    CaptureWindow listed()
    {
        for (const CaptureWindow& w : await(source->listWindows()))
            if (w.id == window.id())
                return w;
        return {};
    }

    QRect clientGeometry(std::uint32_t id)
    {
        const auto state = x11::lookupWindow(connection, id);
        return state ? state->geometry : QRect();
    }

    void storeCrop(const RectD& crop) { settings.storeCrop(crop); }

    // Starts a selection and waits until its panel is on screen holding the keyboard.
    QCoro::Task<std::optional<RectD>> begin(const CaptureWindow& target)
    {
        auto task = selector.select(target);
        EXPECT_TRUE(waitUntil([&] { return selector.panel() && selector.panel()->holdsKeyboard(); }, 20000))
            << "the panel never took the keyboard";
        return task;
    }

    // Waits until the panel's window has left the X server.
    bool panelGone(WId panel)
    {
        return waitUntil([&] { return !x11::lookupWindow(connection, panel); }, 10000);
    }

    static void xdotool(const QStringList& arguments) { run(u"xdotool"_s, arguments); }

    x11::Connection connection;
    FixtureWindow window { { u"--title"_s, test::uniqueTitle(u"Area"_s), u"--size"_s, u"480x320"_s, u"--pos"_s,
        u"120,140"_s, u"--color"_s, u"3080c0"_s, u"--report-keys"_s } };
    testing::CropSettings settings;
    std::shared_ptr<EngineWindowSource> source = std::make_shared<EngineWindowSource>();
    AreaSelector selector { AreaSelectorServices::forDesktop(settings.crops, source) };
};

TEST_F(AreaSelectorTest, ThePanelLiesOverTheWindowWhereItIsNowAndGivesTheKeyboardBack)
{
    const CaptureWindow target = listed();
    // Moved after it was listed.
    const QRect before = clientGeometry(window.id());
    xdotool({ u"windowmove"_s, window.hexId(), u"400"_s, u"300"_s });
    ASSERT_TRUE(waitUntil([&] { return clientGeometry(window.id()).topLeft() != before.topLeft(); }, 10000));

    auto selection = begin(target);
    ASSERT_TRUE(selector.panel());
    const WId panel = selector.panel()->winId();
    EXPECT_EQ(clientGeometry(panel), clientGeometry(window.id()));
    // The window was asked to the front first.
    EXPECT_TRUE(waitUntil([&] { return run(u"xdotool"_s, { u"getactivewindow"_s }).trimmed().toUInt() == window.id(); }));

    xdotool({ u"key"_s, u"Escape"_s });
    EXPECT_EQ(await(std::move(selection)), std::nullopt);
    EXPECT_FALSE(selector.isSelecting());
    ASSERT_TRUE(panelGone(panel));

    // A key pressed now reaches the window that has the focus, not this program.
    ASSERT_TRUE(waitUntil([&] { return run(u"xdotool"_s, { u"getwindowfocus"_s }).trimmed().toUInt() == window.id(); }));
    xdotool({ u"key"_s, u"a"_s });
    EXPECT_FALSE(window.waitForLine("key ", 10000).isEmpty()) << "the keyboard was not given back";
}

TEST_F(AreaSelectorTest, ABoxDrawnOnThePanelIsConfirmedWithReturn)
{
    const QRect client = clientGeometry(window.id());
    auto selection = begin(listed());
    ASSERT_TRUE(selector.panel()->view()->overlay()->showsHint()) << "the full window to start with";

    const QPoint from = client.topLeft() + QPoint(48, 32);
    const QPoint to = client.topLeft() + QPoint(288, 224);
    xdotool({ u"mousemove"_s, QString::number(from.x()), QString::number(from.y()), u"mousedown"_s, u"1"_s,
        u"mousemove"_s, QString::number(to.x()), QString::number(to.y()), u"mouseup"_s, u"1"_s });
    ASSERT_TRUE(waitUntil([&] { return !selector.panel()->view()->overlay()->showsHint(); }, 10000));
    xdotool({ u"key"_s, u"Return"_s });

    const std::optional<RectD> chosen = await(std::move(selection));
    ASSERT_TRUE(chosen);
    const double w = client.width(), h = client.height();
    EXPECT_NEAR(chosen->x * w, 48, 1);
    EXPECT_NEAR(chosen->y * h, 32, 1);
    EXPECT_NEAR(chosen->w * w, 240, 1);
    EXPECT_NEAR(chosen->h * h, 192, 1);
    EXPECT_FALSE(settings.store.boolValue(keys::customCropEnabled)) << "the selector stores nothing";
}

TEST_F(AreaSelectorTest, FullWindowGivesExactlyTheUnitSquareWhateverTheBox)
{
    storeCrop({ 0.1, 0.1, 0.5, 0.5 });
    const QRect client = clientGeometry(window.id());
    auto selection = begin(listed());
    SelectorPanel* panel = selector.panel();
    EXPECT_EQ(panel->view()->overlay()->crop(), (RectD { 0.1, 0.1, 0.5, 0.5 })) << "starts from the crop in force";

    if (!panel->isTranslucent()) {
        // No compositing manager: the window's picture lies under the dimming, not black.
        QScreen* screen = QGuiApplication::primaryScreen();
        const QPoint outside = client.topLeft() + QPoint(10, 10);
        const QColor dimmed = QColor::fromRgbF(QColor(fixtureColour).redF() * 0.45,
            QColor(fixtureColour).greenF() * 0.45, QColor(fixtureColour).blueF() * 0.45);
        QColor seen;
        const auto close = [&] {
            seen = screen->grabWindow(0, outside.x(), outside.y(), 1, 1).toImage().pixelColor(0, 0);
            return std::abs(seen.red() - dimmed.red()) + std::abs(seen.green() - dimmed.green())
                + std::abs(seen.blue() - dimmed.blue())
                <= 6;
        };
        EXPECT_TRUE(waitUntil(close, 10000)) << "seen " << seen.name().toStdString() << ", expected "
                                             << dimmed.name().toStdString();
    }

    QPushButton* full = panel->view()->bar()->fullWindowButton();
    const QPoint centre = full->mapToGlobal(full->rect().center());
    xdotool({ u"mousemove"_s, QString::number(centre.x()), QString::number(centre.y()), u"click"_s, u"1"_s });
    EXPECT_EQ(await(std::move(selection)), RectD::unit());
}

TEST_F(AreaSelectorTest, OneSelectionAtATimeAndOneResultPerSelection)
{
    // A one-point toolbar cut on an 800-point window counts as the full window.
    storeCrop({ 0, 0.00125, 1, 0.99875 });
    const CaptureWindow target = listed();
    auto first = begin(target);
    const WId panel = selector.panel()->winId();

    auto second = selector.select(target);
    ASSERT_TRUE(second.isReady()) << "the second call returns at once";
    EXPECT_EQ(await(std::move(second)), std::nullopt);
    ASSERT_TRUE(selector.panel()) << "the first selection goes on";
    EXPECT_TRUE(selector.panel()->view()->overlay()->showsHint());

    // Two presses: the first confirms, the second finds no panel.
    xdotool({ u"key"_s, u"Return"_s, u"Return"_s });
    EXPECT_EQ(await(std::move(first)), RectD::unit()) << "exactly the unit square, not the stored crop";
    EXPECT_TRUE(panelGone(panel));
    EXPECT_FALSE(selector.isSelecting());
}

TEST_F(AreaSelectorTest, WithACompositingManagerThePanelIsTranslucent)
{
    if (x11::hasCompositingManager(connection))
        BASTOVIN_SKIP_UNLESS_KNOWN(test::onTestDesktop(), "a compositing manager runs on this desktop");
    // Another client takes the compositing selection, as a compositing manager does; the panel
    // is chosen when the selection starts.
    x11::Connection manager;
    const xcb_window_t owner = xcb_generate_id(manager.get());
    xcb_create_window(manager.get(), XCB_COPY_FROM_PARENT, owner, manager.root(), 0, 0, 1, 1, 0,
        XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_set_selection_owner(manager.get(), owner,
        manager.atom("_NET_WM_CM_S" + std::to_string(manager.screenNumber())), XCB_CURRENT_TIME);
    xcb_flush(manager.get());
    ASSERT_TRUE(waitUntil([&] { return x11::hasCompositingManager(connection); }));

    auto selection = begin(listed());
    ASSERT_TRUE(selector.panel());
    EXPECT_TRUE(selector.panel()->isTranslucent());
    x11::Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(
        connection.get(), xcb_get_geometry(connection.get(), selector.panel()->winId()), nullptr));
    ASSERT_TRUE(geometry);
    EXPECT_EQ(geometry->depth, 32) << "a window with an alpha channel";

    xdotool({ u"key"_s, u"Escape"_s });
    EXPECT_EQ(await(std::move(selection)), std::nullopt);
    xcb_destroy_window(manager.get(), owner);
    xcb_flush(manager.get());
}

} // namespace
} // namespace bastovin::setup
