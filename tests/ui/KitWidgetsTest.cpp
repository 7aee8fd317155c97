/*
 * Checks the look, the input handling and the accessibility of the kit's widgets. The look tests
 * run for each scheme and pixel ratio: they draw a widget into an image and compare single pixels
 * with theme colours, allowing small distances for smoothing and rounding. The behaviour tests
 * send mouse events and count signals or recorded calls. Motion and the scheme override are
 * process-wide, so tests that change them set them before building widgets and put them back
 * afterwards.
 */
#include "RenderSupport.h"
#include "model/Notice.h"
#include "ui/Appearance.h"
#include "ui/CardPainter.h"
#include "ui/CategoryChip.h"
#include "ui/ClampedLabel.h"
#include "ui/Fonts.h"
#include "ui/LevelMeter.h"
#include "ui/Motion.h"
#include "ui/NoticeBanner.h"
#include "ui/Palettes.h"
#include "ui/PermissionBanner.h"
#include "ui/PulsingDot.h"
#include "ui/RecordButton.h"
#include "ui/SegmentedPicker.h"
#include "ui/Spinner.h"
#include "ui/Theme.h"
#include "ui/ToggleSwitch.h"
#include "ui/WindowCard.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QDesktopServices>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyleOptionSlider>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

using namespace bastovin;
using namespace bastovin::ui;
using test::colourDistance;
using test::pixelAt;
using test::renderAt;

namespace {

// Carries the scheme and pixel ratio of one run. Motion goes off so that hover and press looks are
// at their end values when drawn, and the override gives widgets built later the scheme under
// test. TearDown runs even after a failed ASSERT, so neither setting leaks into the next test.
class KitWidgets : public ::testing::TestWithParam<std::tuple<ColorScheme, qreal>> {
protected:
    void SetUp() override
    {
        motion::setEnabled(false);
        Appearance::install().setOverride(std::get<0>(GetParam()));
    }
    void TearDown() override
    {
        motion::setEnabled(true);
        Appearance::install().setOverride(std::nullopt);
    }
    qreal ratio() const { return std::get<1>(GetParam()); }
    QPalette palette() const { return paletteFor(std::get<0>(GetParam())); }
};

// Test names may hold only letters, digits and underscores, so the ratio is written as a whole
// number: dark at 2.0 becomes "dark_dpr2". A ratio of 1.5 would be cut to 1 and clash with the
// name for 1.0.
std::string schemeName(const ::testing::TestParamInfo<std::tuple<ColorScheme, qreal>>& info)
{
    return std::string(std::get<0>(info.param) == ColorScheme::dark ? "dark" : "light") + "_dpr"
        + std::to_string(int(std::get<1>(info.param)));
}

CaptureWindow someWindow()
{
    CaptureWindow window;
    window.id = 42;
    window.title = QStringLiteral("Release notes");
    window.appName = QStringLiteral("Editor");
    window.bundleID = QStringLiteral("org.example.Editor");
    window.frame = RectD { 0, 0, 1280, 800 };
    window.isOnScreen = true;
    return window;
}

// Sends the enter and move events straight to the widget, so the real pointer stays where it is.
// The move carries the position, which matters for a widget that reacts in only a part of its
// area. Both are handled before this returns.
void hoverOver(QWidget& widget, QPoint at)
{
    const QPointF local(at);
    const QPointF global = widget.mapToGlobal(local);
    QEnterEvent enter { local, local, global };
    QApplication::sendEvent(&widget, &enter);
    QMouseEvent move { QEvent::MouseMove, local, local, global, Qt::NoButton, Qt::NoButton, Qt::NoModifier };
    QApplication::sendEvent(&widget, &move);
}

// A widget without an accessible interface gives an empty text, which then fails the comparison
// instead of crashing. Qt owns the interface, so it is not deleted here.
QString accessibleText(QWidget* widget, QAccessible::Text which)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(which) : QString();
}

QAccessible::Role accessibleRole(QWidget* widget)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->role() : QAccessible::NoRole;
}

} // namespace

// The hover look on a card: the selected border wins over the hover border, while fill and
// shadow follow the hover alone; a dimmed card shows no hover look yet still takes clicks.
TEST_P(KitWidgets, CardBorderAndShadowFollowHoverAndSelection)
{
    const QColor accent = theme::accent(palette());
    // Builds a fresh card for each state, so no hover or selection carries over. It returns two
    // colours: one 0.6 px inside the left edge, on the border line, and one 5 px below the card,
    // in the room kept for the shadow.
    const auto probe = [&](bool selected, bool hovered) {
        WindowCard card;
        card.setWindow(someWindow());
        card.setThumbnail(QImage());
        card.resize(320, card.heightForWidth(320));
        card.setSelected(selected);
        card.show();
        if (hovered)
            hoverOver(card, card.cardRect().center().toPoint());
        EXPECT_EQ(card.hoverProgress(), hovered ? 1.0 : 0.0);
        const QImage image = renderAt(card, ratio());
        const QRectF rect = card.cardRect();
        return std::pair { pixelAt(image, QPointF(rect.left() + 0.6, rect.center().y())),
            pixelAt(image, QPointF(rect.center().x(), rect.bottom() + 5)) };
    };
    const QColor window = palette().color(QPalette::Window);
    const auto [restingBorder, restingShadow] = probe(false, false);
    const auto [hoverBorder, hoverShadow] = probe(false, true);
    const auto [selectedBorder, selectedShadow] = probe(true, false);
    const auto [bothBorder, bothShadow] = probe(true, true);

    EXPECT_GT(colourDistance(restingBorder, accent), 150) << "no accent at rest";
    EXPECT_LT(colourDistance(selectedBorder, accent), 40) << "full accent when selected";
    EXPECT_LT(colourDistance(bothBorder, accent), 40) << "the selected border wins over hover";
    // Together with the next check this places the hover border between the two ends: nearer to
    // the accent than at rest, yet not the full accent of a selected card.
    EXPECT_LT(colourDistance(hoverBorder, accent), colourDistance(restingBorder, accent));
    EXPECT_GT(colourDistance(hoverBorder, accent), 20) << "hover alone: accent at 0.75 only";
    // The hover shadow darkens the surface under the card; at rest almost nothing shows there.
    EXPECT_LT(colourDistance(restingShadow, window), 6);
    EXPECT_GT(colourDistance(hoverShadow, window), colourDistance(restingShadow, window) + 3);
    // The distance above has no direction; this makes sure that the shadow darkens the surface and
    // does not lighten it.
    EXPECT_LT(hoverShadow.lightness(), window.lightness());
    // Selection must leave the shadow alone, so the two colours have to be exactly equal.
    EXPECT_EQ(bothShadow, hoverShadow);
}

// A card at rest is drawn from pictures shared by every card alike; they must look as the card's
// parts drawn straight, and follow its selection, its palette and the pixel ratio painted at.
TEST_P(KitWidgets, ACardAtRestLooksAsItsPartsDrawnStraight)
{
    // Draws no content, so that the comparison covers just the background, fill and borders that
    // cards have in common.
    class BareCard final : public CardButton {
    public:
        using CardButton::CardButton;

    protected:
        void paintContent(QPainter&, const QRectF&) override { }
    };
    // Paints the reference picture layer by layer, in the order background, fill, border, hover
    // border; later layers cover earlier ones, so the order is part of the result. At ratio 2 a
    // card of 240 × 160 gets an image of 480 × 320, and the image's own ratio lets the painting
    // code keep using the card's coordinates.
    const auto straight = [&](const CardButton& card, bool selected) {
        QImage image(card.size() * ratio(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio());
        image.fill(card.palette().color(QPalette::Window));
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPalette& colours = card.palette();
        cards::paintHoverBackground(painter, card.cardRect(), card.radius(), 0, colours);
        cards::paintCardFill(painter, card.cardRect(), card.radius(), colours);
        cards::paintCardBorder(painter, card.cardRect(), card.radius(), colours);
        cards::paintHoverBorder(painter, card.cardRect(), card.radius(), 0, selected, colours);
        return image;
    };
    // Takes the worst single channel of any pixel instead of an average, so one wrong spot cannot
    // hide in a large matching area. Alpha is not compared, and both images must have the same
    // size.
    const auto largestDifference = [](const QImage& a, const QImage& b) {
        int largest = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) {
                const QRgb p = a.pixel(x, y);
                const QRgb q = b.pixel(x, y);
                largest = std::max({ largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                    std::abs(qBlue(p) - qBlue(q)) });
            }
        return largest;
    };
    BareCard card;
    card.resize(240, 160);
    card.show();
    const ColorScheme other = std::get<0>(GetParam()) == ColorScheme::dark ? ColorScheme::light : ColorScheme::dark;
    // One card goes through all four states, and each step changes only one thing: first the
    // selection, then the palette, then the selection again. A shared picture kept for the wrong
    // state would show up at the step where it should have been replaced.
    for (const auto& [scheme, selected] : { std::pair { std::get<0>(GetParam()), false },
             std::pair { std::get<0>(GetParam()), true }, std::pair { other, true }, std::pair { other, false } }) {
        card.setPalette(paletteFor(scheme));
        card.setSelected(selected);
        EXPECT_LE(largestDifference(renderAt(card, ratio()), straight(card, selected)), 2)
            << (scheme == ColorScheme::dark ? "dark" : "light") << (selected ? ", selected" : "");
    }
}

// Hovering is kept apart from the hover look: the card knows that the pointer is over it, while
// its progress stays at 0 because it is dimmed.
TEST_P(KitWidgets, DimmedCardHasNoHoverLookButStillTakesClicks)
{
    WindowCard card;
    card.setWindow(someWindow());
    card.setDimmed(true);
    card.resize(320, card.heightForWidth(320));
    card.show();
    QSignalSpy clicked(&card, &QAbstractButton::clicked);
    hoverOver(card, card.cardRect().center().toPoint());
    EXPECT_TRUE(card.isHovering());
    EXPECT_EQ(card.hoverProgress(), 0.0);
    QTest::mouseClick(&card, Qt::LeftButton, {}, card.cardRect().center().toPoint());
    EXPECT_EQ(clicked.count(), 1);
    // Only the card takes the pointer, not the room kept for its shadow.
    QTest::mouseClick(&card, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(clicked.count(), 1);
    // No thumbnail has been set so far, so the card is still waiting for one; the first real
    // picture ends the spinner.
    EXPECT_TRUE(card.showsSpinner());
    card.setThumbnail(QImage(64, 40, QImage::Format_RGB32));
    EXPECT_FALSE(card.showsSpinner());
}

TEST_P(KitWidgets, RecordButtonGlowsOnlyWhenEnabledAndDarkensWhenPressed)
{
    RecordButton button(QStringLiteral("Start Recording"));
    button.resize(260, button.sizeHint().height());
    button.show();
    const QRectF face = button.buttonRect();
    // One probe lies 5 px below the face, where only the glow can tint the window colour, the
    // other 6 px inside its left edge, on the face itself.
    const QPointF belowFace(face.center().x(), face.bottom() + 5);
    const QPointF inFace(face.left() + 6, face.center().y());
    const QColor window = palette().color(QPalette::Window);

    const QImage normal = renderAt(button, ratio());
    // Redness is measured as red minus blue, relative to the same difference in the window colour,
    // so a tinted background does not count as a glow.
    EXPECT_GT(pixelAt(normal, belowFace).red() - pixelAt(normal, belowFace).blue(),
        window.red() - window.blue() + 10)
        << "a red glow under the button";
    QTest::mousePress(&button, Qt::LeftButton, {}, face.center().toPoint());
    // Drawn between press and release, as the darker look lasts only while the button is held.
    const QImage pressed = renderAt(button, ratio());
    QTest::mouseRelease(&button, Qt::LeftButton, {}, face.center().toPoint());
    EXPECT_LT(pixelAt(pressed, inFace).lightness(), pixelAt(normal, inFace).lightness());

    button.setEnabled(false);
    const QImage disabled = renderAt(button, ratio());
    EXPECT_LT(colourDistance(pixelAt(disabled, belowFace), window), 4) << "no glow when disabled";
    // Half opacity means halfway between the window and the normal face: a channel of 40 over a
    // window of 240 gives 140.
    const QColor half = test::blend(window, pixelAt(normal, inFace), 0.5);
    EXPECT_LT(colourDistance(pixelAt(disabled, inFace), half), 12) << "half opacity when disabled";
}

TEST_P(KitWidgets, LevelMeterLightsBarsUpToTheLevel)
{
    LevelMeter meter(24);
    // Leaves each of the 24 bars 8 px with gaps of 2 px: 24 × 10 − 2 = 238. Bar i starts at 10 × i
    // and has its centre 4 px further, so bar 11 is probed at 114.
    meter.resize(24 * 10 - 2, 8);
    meter.setLevel(0.5);
    // Half of 24 bars are lit, numbers 0 to 11. Bar 11 is therefore the last lit one and bar 12
    // the first unlit one, which the colour checks below rely on.
    EXPECT_EQ(meter.litCount(), 12);
    const QImage image = renderAt(meter, ratio());
    const auto barCentre = [](int i) { return QPointF(i * 10 + 4, 4); };
    const QColor window = palette().color(QPalette::Window);
    EXPECT_LT(colourDistance(pixelAt(image, barCentre(11)), theme::green(palette())), 6);
    // Unlit bars keep their own hue at 14 percent over the window, so the green and red zones can
    // be told apart even in silence.
    EXPECT_LT(
        colourDistance(pixelAt(image, barCentre(12)), test::blend(window, theme::green(palette()), 0.14)), 8);
    EXPECT_LT(
        colourDistance(pixelAt(image, barCentre(23)), test::blend(window, theme::red(palette()), 0.14)), 8);
    meter.setLevel(1.0);
    EXPECT_LT(colourDistance(pixelAt(renderAt(meter, ratio()), barCentre(23)), theme::red(palette())), 6);

    EXPECT_EQ(accessibleText(&meter, QAccessible::Name), QStringLiteral("Audio level"));
    // The percentage is cut, not rounded: 42.9 is read out as 42.
    meter.setLevel(0.429);
    EXPECT_EQ(accessibleText(&meter, QAccessible::Value), QStringLiteral("42 percent"));
    meter.setSegments(0);
    renderAt(meter, ratio()); // nothing to draw, nothing to divide by
}

// Two schemes times two ratios give four runs of each parametrised test, from light_dpr1 to
// dark_dpr2.
INSTANTIATE_TEST_SUITE_P(Looks, KitWidgets,
    ::testing::Combine(::testing::Values(ColorScheme::light, ColorScheme::dark), ::testing::Values(1.0, 2.0)),
    schemeName);

// Buttons only with a file and a reveal action; Play without its own action opens the file in
// its default application.
TEST(NoticeBanner, FileButtonsAndTheirActions)
{
    struct Case {
        bool file, reveal, play, buttons;
    };
    // The first row lacks the file and the second the reveal action, and either gap hides both
    // buttons. The third lacks only the play action, and the buttons stay.
    for (const Case c : { Case { false, true, true, false }, Case { true, false, true, false },
             Case { true, true, false, true }, Case { true, true, true, true } }) {
        QStringList revealed, played;
        int dismissed = 0;
        NoticeBanner::Actions actions { [&] { ++dismissed; }, {}, {} };
        if (c.reveal)
            actions.reveal = [&](const QString& path) { revealed.append(path); };
        if (c.play)
            actions.play = [&](const QString& path) { played.append(path); };
        NoticeBanner banner(actions);
        const QString path = QStringLiteral("/tmp/Bastovin test/clip.mp4");
        banner.setNotice(Notice::make(Notice::Kind::success, QStringLiteral("Saved"),
            QStringLiteral("clip.mp4"), c.file ? std::optional(path) : std::nullopt));
        banner.show();
        EXPECT_EQ(banner.showsFileButtons(), c.buttons);
        EXPECT_EQ(banner.playButton()->isVisible(), c.buttons);
        EXPECT_EQ(banner.showInFolderButton()->isVisible(), c.buttons);
        QTest::mouseClick(banner.dismissButton(), Qt::LeftButton);
        EXPECT_EQ(dismissed, 1);
        // Hidden buttons cannot be clicked by a user, so the rest applies only to rows that show
        // them.
        if (!c.buttons)
            continue;
        QTest::mouseClick(banner.showInFolderButton(), Qt::LeftButton);
        EXPECT_EQ(revealed, QStringList { path });
        // Without its own action Play would open the file through the desktop, so that case is
        // left to the test with a URL handler.
        if (c.play) {
            QTest::mouseClick(banner.playButton(), Qt::LeftButton);
            EXPECT_EQ(played, QStringList { path });
        }
    }
}

namespace {
// Stands in for the desktop and records the URLs it is asked to open. The handler is called by the
// name of its slot, so this must be a QObject with moc data, and a class declared in a source file
// needs the .moc include further down.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls.append(url); }
};
} // namespace

TEST(NoticeBanner, PlayWithoutItsOwnActionOpensTheFile)
{
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    NoticeBanner banner({ [] {}, [](const QString&) {}, {} });
    // The space and the # matter: in a URL parsed from plain text, # starts a fragment and the
    // path would end before it. The path must come back unchanged.
    const QString path = QStringLiteral("/tmp/Bastovin test/clip #1.mp4");
    banner.setNotice(Notice::make(Notice::Kind::success, QStringLiteral("Saved"), QString(), path));
    banner.show();
    QTest::mouseClick(banner.playButton(), Qt::LeftButton);
    // Taken down before the ASSERT, whose early return would otherwise skip it and leave a
    // process-wide handler registered.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(catcher.urls[0], QUrl::fromLocalFile(path));
    EXPECT_EQ(catcher.urls[0].toLocalFile(), path);
}

// The title holds markup on purpose: it must reach assistive technology character for character,
// with its tags still in it. The tone follows the kind of notice, red for an error and orange for
// a warning.
TEST(NoticeBanner, KindsShowTheirTitleVerbatim)
{
    NoticeBanner banner({ [] {}, {}, {} });
    banner.setNotice(
        Notice::make(Notice::Kind::error, QStringLiteral("<b>not bold</b>"), QStringLiteral("a & b")));
    EXPECT_EQ(banner.tone(), Tone::red);
    EXPECT_EQ(accessibleText(&banner, QAccessible::Name), QStringLiteral("<b>not bold</b>"));
    EXPECT_EQ(accessibleRole(&banner), QAccessible::AlertMessage);
    banner.setNotice(Notice::make(Notice::Kind::warning, QStringLiteral("w"), QString()));
    EXPECT_EQ(banner.tone(), Tone::orange);
}

// Three clicks on three buttons, and each signal is counted once; crossed wiring would leave one
// count at 0 and raise another to 2.
TEST(PermissionBanner, ButtonsReportThemselves)
{
    PermissionBanner banner;
    banner.show();
    QSignalSpy request(&banner, &PermissionBanner::requestAccessClicked);
    QSignalSpy settings(&banner, &PermissionBanner::openSettingsClicked);
    QSignalSpy relaunch(&banner, &PermissionBanner::relaunchClicked);
    QTest::mouseClick(banner.requestAccessButton(), Qt::LeftButton);
    QTest::mouseClick(banner.openSettingsButton(), Qt::LeftButton);
    QTest::mouseClick(banner.relaunchButton(), Qt::LeftButton);
    EXPECT_EQ(request.count(), 1);
    EXPECT_EQ(settings.count(), 1);
    EXPECT_EQ(relaunch.count(), 1);
    EXPECT_EQ(banner.tone(), Tone::orange);
}

// The pulse starts only when the dot first shows while animating; pausing hides the halo but
// the pulse goes on and shows again on resume.
TEST(PulsingDot, PulsesOnlyWhenAnimatingAtFirstShow)
{
    // Set explicitly, because the test expects a running pulse.
    motion::setEnabled(true);
    PulsingDot late(Tone::red, 10, false);
    late.show();
    late.setAnimating(true);
    // This dot was first shown while not animating, so switching it on later comes too late to
    // start a pulse.
    EXPECT_FALSE(late.pulseStarted());
    EXPECT_FALSE(late.isPulseRunning());

    PulsingDot dot(Tone::red, 10, true);
    dot.show();
    EXPECT_TRUE(dot.pulseStarted());
    EXPECT_TRUE(dot.isPulseRunning());
    dot.setAnimating(false);
    dot.setAnimating(true);
    EXPECT_TRUE(dot.isPulseRunning());
    // A dot of 10 asks for 24 in each direction, which leaves 7 px on every side.
    EXPECT_EQ(dot.sizeHint(), QSize(24, 24));
    EXPECT_EQ(accessibleRole(&dot), QAccessible::Graphic);
}

TEST(SegmentedPicker, ChoosesOneAndReportsRealChangesOnly)
{
    SegmentedPicker picker;
    // The third segment has only a symbol, so its third field has to supply the name read out for
    // it.
    picker.setSegments({ { QStringLiteral("720p"), {}, {} }, { QStringLiteral("1080p"), {}, {} },
        { QString(), Icon::webCamera, QStringLiteral("Camera") } });
    picker.show();
    QSignalSpy changed(&picker, &SegmentedPicker::currentIndexChanged);
    QSignalSpy activated(&picker, &SegmentedPicker::activated);
    picker.setCurrentIndex(1);
    // Setting the same index again must not signal. `activated` stays at 0 as well, since it
    // reports the user's choice and not a change made by code.
    picker.setCurrentIndex(1);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(activated.count(), 0);
    QTest::mouseClick(picker.segmentButton(2), Qt::LeftButton);
    EXPECT_EQ(picker.currentIndex(), 2);
    EXPECT_EQ(activated.count(), 1);
    EXPECT_TRUE(picker.segmentButton(2)->isChecked());
    EXPECT_FALSE(picker.segmentButton(1)->isChecked());
    // An index of −1 means that nothing is chosen, so the checked segment has to be released even
    // though the picker otherwise keeps one checked.
    picker.setCurrentIndex(-1);
    EXPECT_FALSE(picker.segmentButton(2)->isChecked());
    EXPECT_EQ(accessibleText(picker.segmentButton(2), QAccessible::Name), QStringLiteral("Camera"));
    EXPECT_EQ(accessibleRole(picker.segmentButton(0)), QAccessible::RadioButton);
}

// Clicking neither selects an unselected chip nor clears a selected one, unlike an ordinary
// checkable button; the owner sets the selection with setSelected. The accessible checked state
// must follow that selection.
TEST(CategoryChip, AClickReportsButLeavesTheSelectionToThePage)
{
    CategoryChip chip(AppCategory::browsers);
    chip.setCount(3);
    chip.show();
    QSignalSpy clicked(&chip, &QAbstractButton::clicked);
    QTest::mouseClick(&chip, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_FALSE(chip.isSelected());
    chip.setSelected(true);
    QTest::mouseClick(&chip, Qt::LeftButton);
    EXPECT_TRUE(chip.isSelected());
    EXPECT_EQ(accessibleText(&chip, QAccessible::Name), QStringLiteral("Browsers"));
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(&chip)->state().checked);
}

TEST(ToggleSwitch, TogglesAndItsKnobFollows)
{
    motion::setEnabled(false);
    ToggleSwitch toggle(QStringLiteral("Beautify frame"));
    toggle.show();
    QSignalSpy toggled(&toggle, &QAbstractButton::toggled);
    QTest::mouseClick(&toggle, Qt::LeftButton);
    EXPECT_TRUE(toggle.isChecked());
    EXPECT_EQ(toggle.knobPosition(), 1.0);
    toggle.setChecked(false);
    EXPECT_EQ(toggle.knobPosition(), 0.0);
    // One signal comes from the click and one from setChecked, so changes made by code are
    // reported too.
    EXPECT_EQ(toggled.count(), 2);
    EXPECT_EQ(accessibleText(&toggle, QAccessible::Name), QStringLiteral("Beautify frame"));
    EXPECT_EQ(accessibleRole(&toggle), QAccessible::CheckBox);
    motion::setEnabled(true);
}

// The spinner is not shown here: its role, name and busy state must be there from the start.
TEST(Spinner, IsABusyIndicatorForAssistiveTechnology)
{
    Spinner spinner;
    EXPECT_EQ(accessibleRole(&spinner), QAccessible::ProgressBar);
    EXPECT_EQ(accessibleText(&spinner, QAccessible::Name), QStringLiteral("Loading"));
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(&spinner)->state().busy);
}

#include "KitWidgetsTest.moc"

TEST(KitStyle, ScrollBarsAreATrackWithAHandleAndNoArrows)
{
    Appearance::install();
    QScrollBar bar(Qt::Vertical);
    // The whole content is 300 + 100 = 400 units long, since the range counts only the positions
    // the page can start at.
    bar.setRange(0, 300);
    bar.setPageStep(100);
    bar.resize(bar.sizeHint().width(), 400);
    QStyleOptionSlider option;
    option.initFrom(&bar);
    option.orientation = Qt::Vertical;
    option.minimum = 0;
    option.maximum = 300;
    option.pageStep = 100;
    // The option describes the bar scrolled to its end, whatever value the widget itself has. The
    // handle then starts at 400 − 100 = 300.
    option.sliderPosition = 300;
    option.rect = QRect(0, 0, 11, 400);
    QStyle* style = bar.style();
    EXPECT_TRUE(
        style->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarAddLine, &bar).isEmpty());
    EXPECT_TRUE(
        style->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSubLine, &bar).isEmpty());
    // A quarter of the content shows: a handle a quarter of the track, at the end.
    EXPECT_EQ(style->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, &bar),
        QRect(0, 300, 11, 100));
    EXPECT_EQ(style->hitTestComplexControl(QStyle::CC_ScrollBar, &option, QPoint(5, 350), &bar),
        QStyle::SC_ScrollBarSlider);
    // A point on the track above the handle pages backwards.
    EXPECT_EQ(style->hitTestComplexControl(QStyle::CC_ScrollBar, &option, QPoint(5, 10), &bar),
        QStyle::SC_ScrollBarSubPage);

    // Dragging the handle scrolls in proportion.
    bar.setValue(0);
    bar.show();
    // At value 0 the handle covers 0 to 100, so the press at 50 grabs it. The handle can travel
    // 300 px for a range of 300, so a move of 100 px scrolls by 100.
    QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(5, 50));
    QTest::mouseMove(&bar, QPoint(5, 150));
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(5, 150));
    EXPECT_EQ(bar.value(), 100);
}

TEST(ClampedLabel, ALongTextEndsInAnEllipsisOnItsLastLine)
{
    QWidget host; // a child is resized at once while its window is shown
    // Wide enough to hold the label at its later width of 2000. The host also owns the label and
    // deletes it.
    host.resize(2200, 400);
    host.show();
    ClampedLabel& label = *new ClampedLabel(2, Tone::red, fonts::callout(), &host);
    label.setFixedWidth(220);
    label.show();
    const QString error = QStringLiteral("The export could not be written because the disk that holds the save "
                                         "folder is full; free some space or choose another folder in Settings "
                                         "and try again, then export once more.");
    label.setFullText(error);
    const QFontMetrics metrics(label.font());
    // Wraps the text at the label's own width in a box tall enough for any number of lines, then
    // divides the height by the line spacing. Rounding absorbs the spacing missing after the last
    // line.
    const auto linesOf = [&](const QString& text) {
        const QRect box = metrics.boundingRect(
            QRect(0, 0, label.contentsRect().width(), 10000), Qt::TextWordWrap, text);
        return qRound(double(box.height()) / metrics.lineSpacing());
    };
    ASSERT_GT(linesOf(error), 2) << "the fixture must be longer than two lines";
    EXPECT_EQ(linesOf(label.text()), 2) << label.text().toStdString();
    // The label's text holds only the cut version, while the tool tip and the accessible name keep
    // the full one, so nothing is lost to the reader.
    EXPECT_TRUE(label.text().endsWith(QChar(0x2026))) << label.text().toStdString();
    EXPECT_EQ(label.toolTip(), error);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&label)->text(QAccessible::Name), error);

    // Wider, the same text needs fewer cuts; a short one is shown whole.
    label.setFixedWidth(2000);
    // The cut is made anew from the full text at each change of width; cutting the already
    // shortened text could never bring the end back.
    EXPECT_EQ(label.text(), error);
    label.setFixedWidth(220);
    label.setFullText(QStringLiteral("The disk is full."));
    EXPECT_EQ(label.text(), QStringLiteral("The disk is full."));
}
