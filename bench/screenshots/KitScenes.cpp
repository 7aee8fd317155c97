// The shared controls in their states.

#include "Scene.h"
#include "SceneArt.h"
#include "model/CaptureWindow.h"
#include "model/Notice.h"
#include "ui/AdaptiveGridLayout.h"
#include "ui/CardFrame.h"
#include "ui/CategoryChip.h"
#include "ui/Fonts.h"
#include "ui/Icons.h"
#include "ui/LevelMeter.h"
#include "ui/NoticeBanner.h"
#include "ui/PermissionBanner.h"
#include "ui/PulsingDot.h"
#include "ui/RecordButton.h"
#include "ui/SearchField.h"
#include "ui/SegmentedPicker.h"
#include "ui/Spinner.h"
#include "ui/SymbolButton.h"
#include "ui/SymbolView.h"
#include "ui/Theme.h"
#include "ui/ToggleSwitch.h"
#include "ui/ToneLabel.h"
#include "ui/WindowCard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

using namespace bastovin;
using namespace bastovin::ui;
using bastovin::screenshots::Scene;
using bastovin::screenshots::SceneRegistration;
using bastovin::screenshots::appIcon;
using bastovin::screenshots::windowPicture;

namespace {

// The two gradients as the screens use them: the accent one on a round badge, the record one
// on a rounded face.
class GradientSwatches : public QWidget {
public:
    // The drawing uses fixed coordinates, so the size is fixed to match: the badge spans 4 to 52
    // in a height of 56, and the last face ends at 164 + 80 = 244 of 260.
    GradientSwatches() { setFixedSize(260, 56); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const QRectF badge(4, 4, 48, 48);
        // The faint opacity is for the badge's disc alone. It is painter state and stays until set
        // back to 1 below; without that the glyph and both faces would come out at 16 percent too.
        p.setOpacity(0.16);
        p.setBrush(theme::accentGradient());
        p.drawEllipse(badge);
        p.setOpacity(1);
        // Black is only a placeholder here: the tint below replaces the colour and keeps the
        // glyph's alpha. The widget's pixel ratio is passed along so the glyph suits the screen it
        // is drawn on.
        QPixmap glyph = icons::pixmap(Icon::filmStack, 22, Qt::black, devicePixelRatioF());
        {
            // This painter lives in a block of its own so that it has ended before `p` draws the
            // pixmap it works on.
            QPainter tint(&glyph);
            // SourceIn keeps the source only where the destination already has alpha, so filling
            // the whole square colours the glyph's shape and leaves its surroundings transparent.
            // The default mode would give a solid gradient square.
            tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
            tint.fillRect(QRectF(0, 0, 22, 22), theme::accentGradient());
        }
        // The badge's centre is (28, 28); taking off half of the 22-point glyph puts its corner at
        // (17, 17), so it sits in the middle of the disc.
        p.drawPixmap(badge.center() - QPointF(11, 11), glyph);
        p.setBrush(theme::accentGradient());
        p.drawRoundedRect(QRectF(68, 12, 80, 32), 10, 10);
        p.setBrush(theme::recordGradient());
        p.drawRoundedRect(QRectF(164, 12, 80, 32), 10, 10);
    }
};

// Makes a window record from literals, with no real window behind it. The ids passed in are
// distinct, 1 to 8, so no two cards on the page share one.
CaptureWindow window(quint32 id, QString title, QString app, QSizeF size, bool onScreen)
{
    CaptureWindow w;
    w.id = id;
    w.title = std::move(title);
    w.appName = std::move(app);
    // Read from the field and not from `app`, which has been moved from by now. "Text Editor"
    // gives "text editor", so cards of the same app also share this value.
    w.bundleID = w.appName.toLower();
    w.frame = RectD { 0, 0, size.width(), size.height() };
    w.isOnScreen = onScreen;
    return w;
}

// The label starts without a parent; the layout it is added to hands it to the page, which then
// deletes it.
QLabel* heading(const QString& text)
{
    return new ToneLabel(text, Tone::secondary, fonts::weighted(fonts::subheadline(), QFont::DemiBold));
}

// Builds a card in its ordinary state. The page is its parent from the start and so owns it;
// callers set selection, dimming and the like on the returned pointer before adding it to the
// grid.
WindowCard* card(
    QWidget* parent, const CaptureWindow& w, const QIcon& icon, const QImage& picture, bool tabs = false)
{
    auto* c = new WindowCard(parent);
    c->setWindow(w);
    c->setAppIcon(icon);
    c->setThumbnail(picture);
    c->setLeadsToTabs(tabs);
    return c;
}

// The cards are added in the order the heading lists their states, so a card that is moved or
// added needs the heading changed with it. Hover can't be set here: two cards get object names
// instead, and the scene's last step finds them by these.
QWidget* buildCards()
{
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(24, 18, 24, 18);
    column->setSpacing(10);
    column->addWidget(
        heading(QStringLiteral("Window cards: plain, hovered, selected, selected and hovered; "
                               "recording (dimmed), loading, minimized, full screen elsewhere")));
    auto* grid = new AdaptiveGridLayout(220, 380, 16, 16);
    grid->setItemBleed(CardButton::shadowMargins());
    column->addLayout(grid);
    column->addStretch();

    // One picture per kind of app, drawn once and passed to several cards. The last three cards
    // get a null image instead.
    const QSize pictureSize(640, 400);
    const QImage browser
        = windowPicture(pictureSize, QColor(0xDE, 0xE1, 0xE6), Qt::white, QColor(0x6B, 0x66, 0xFA), true);
    const QImage terminal = windowPicture(
        pictureSize, QColor(0x30, 0x30, 0x34), QColor(0x1C, 0x1C, 0x1E), QColor(0x32, 0xD7, 0x4B), false);
    const QImage editor = windowPicture(
        pictureSize, QColor(0xE8, 0xE8, 0xEC), QColor(0xFA, 0xFA, 0xFA), QColor(0xFF, 0x95, 0x00), false);
    const QIcon chromium = appIcon(QColor(0x1A, 0x73, 0xE8), Icon::globe);
    const QIcon term = appIcon(QColor(0x3A, 0x3A, 0x3C), Icon::keyboard);
    const QIcon notes = appIcon(QColor(0xFF, 0x9F, 0x0A), Icon::briefcaseFill);
    const QIcon player = appIcon(QColor(0xE5, 0x39, 0x35), Icon::playFill);

    grid->addWidget(card(page,
        window(
            1, QStringLiteral("Design review — Chromium"), QStringLiteral("Chromium"), { 1440, 900 }, true),
        chromium, browser, true));
    auto* hovered = card(page,
        window(2, QStringLiteral("~/src/bastovin — build"), QStringLiteral("Terminal"), { 1280, 800 }, true),
        term, terminal);
    // The "kit-cards" registration looks this name up to hover the card; the two strings must stay
    // the same.
    hovered->setObjectName(QStringLiteral("hovered"));
    grid->addWidget(hovered);
    auto* selected = card(page,
        window(3, QStringLiteral("Quarterly notes.txt"), QStringLiteral("Text Editor"), { 1024, 768 }, true),
        notes, editor);
    selected->setSelected(true);
    grid->addWidget(selected);
    auto* both = card(page,
        window(4, QStringLiteral("Release checklist"), QStringLiteral("Chromium"), { 1920, 1080 }, true),
        chromium, browser, true);
    both->setSelected(true);
    both->setObjectName(QStringLiteral("selectedHovered"));
    grid->addWidget(both);
    auto* dimmed
        = card(page, window(5, QStringLiteral("Build log"), QStringLiteral("Terminal"), { 1280, 800 }, true),
            term, terminal);
    dimmed->setDimmed(true);
    grid->addWidget(dimmed);
    // The loading state is a window that is on screen but has a null picture; no separate flag is
    // set for it.
    grid->addWidget(card(page,
        window(6, QStringLiteral("Loading window"), QStringLiteral("Text Editor"), { 800, 600 }, true), notes,
        QImage()));
    auto* minimized = card(page,
        window(7, QStringLiteral("Holiday film.mkv"), QStringLiteral("Video Player"), { 1280, 720 }, false),
        player, QImage());
    // Being off screen doesn't say why, and the full-screen card below is off screen as well, so
    // the reason is set separately on each.
    minimized->setWhereabouts(WindowCard::Whereabouts::minimized);
    grid->addWidget(minimized);
    // This card also covers a window with an empty title.
    auto* elsewhere = card(
        page, window(8, QString(), QStringLiteral("Video Player"), { 1920, 1080 }, false), player, QImage());
    elsewhere->setFullScreen(true);
    grid->addWidget(elsewhere);
    return page;
}

// Lays widgets side by side and returns the holder that becomes their parent. The margins are zero
// so that the row lines up with the other contents of the grid cell, and the closing stretch takes
// the spare width, which would otherwise be shared out among the widgets.
QWidget* row(std::initializer_list<QWidget*> widgets, int spacing = 12)
{
    auto* holder = new QWidget;
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* w : widgets)
        layout->addWidget(w, 0, Qt::AlignVCenter);
    layout->addStretch();
    return holder;
}

QWidget* meterRow(double level, int segments)
{
    auto* meter = new LevelMeter(segments);
    meter->setLevel(level);
    // The width follows the number of bars, 24 * 9 = 216 and 12 * 9 = 108, so a bar has the same
    // room in both sizes of meter.
    meter->setFixedWidth(segments * 9);
    // The number beside the meter has two decimals, so 0.9 reads "0.90" and the labels stay
    // equally long.
    return row({ new SymbolView(Icon::waveform, 14, Tone::secondary), meter,
                   new ToneLabel(QString::number(level, 'f', 2), Tone::secondary, fonts::caption()) },
        8);
}

QWidget* buildControls()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(24, 18, 24, 18);
    grid->setHorizontalSpacing(28);
    grid->setVerticalSpacing(8);
    int line = 0;
    // Puts a heading and its content on the next grid row. It captures `line` by reference and
    // advances it, so the order of the calls is the order on the page. An empty title still takes
    // up a row, which is how several meters share one heading.
    const auto add = [&](const QString& title, QWidget* content) {
        grid->addWidget(heading(title), line, 0, Qt::AlignLeft | Qt::AlignVCenter);
        grid->addWidget(content, line, 1);
        ++line;
    };

    auto* all = new CategoryChip(AppCategory::all);
    all->setCount(12);
    all->setSelected(true);
    auto* browsers = new CategoryChip(AppCategory::browsers);
    browsers->setCount(4);
    // The name by which the "kit-controls" scene finds this chip to hover it.
    browsers->setObjectName(QStringLiteral("hoveredChip"));
    auto* developer = new CategoryChip(AppCategory::developer);
    developer->setCount(3);
    auto* media = new CategoryChip(AppCategory::media);
    add(QStringLiteral("Chips: selected, hovered, plain"), row({ all, browsers, developer, media }, 8));

    auto* tabs = new SegmentedPicker;
    tabs->setSegments(
        { { QStringLiteral("Area"), Icon::viewfinder, {} }, { QStringLiteral("Frame"), Icon::sparkles, {} },
            { QStringLiteral("Capture"), Icon::sliderHorizontal3, {} },
            { QStringLiteral("Camera"), Icon::webCamera, {} } });
    tabs->setCurrentIndex(1);
    tabs->setFixedWidth(380);
    auto* quality = new SegmentedPicker;
    quality->setSegments({ { QStringLiteral("720p"), {}, {} }, { QStringLiteral("1080p"), {}, {} },
        { QStringLiteral("4K"), {}, {} } });
    quality->setCurrentIndex(0);
    quality->setFixedWidth(220);
    add(QStringLiteral("Segmented pickers"), row({ tabs, quality }, 16));

    auto* off = new ToggleSwitch(QStringLiteral("Beautify frame"));
    auto* on = new ToggleSwitch(QStringLiteral("Webcam bubble"));
    on->setChecked(true);
    auto* disabled = new ToggleSwitch(QStringLiteral("Disabled"));
    // Checked before it is disabled, so the picture shows a switch that is on but can't be used.
    disabled->setChecked(true);
    disabled->setEnabled(false);
    add(QStringLiteral("Switches: off, on, disabled"), row({ off, on, disabled }, 28));

    auto* empty = new SearchField(QStringLiteral("Search windows"), 150);
    auto* filled = new SearchField(QStringLiteral("Search windows"), 150);
    filled->setText(QStringLiteral("term"));
    add(QStringLiteral("Search fields"), row({ empty, filled }, 16));

    auto* close = new SymbolButton(Icon::xmark, 12, Tone::secondary);
    close->setAccessibleName(QStringLiteral("Close"));
    auto* reload = new SymbolButton(Icon::arrowClockwise, 16, Tone::primary);
    reload->setAccessibleName(QStringLiteral("Reload"));
    add(QStringLiteral("Spinners, dots, symbol buttons"),
        row({ new Spinner(16), new Spinner(24), new PulsingDot(Tone::red, 10, true),
                new PulsingDot(Tone::orange, 10, false), new PulsingDot(Tone::green, 8, false), close,
                reload },
            14));

    add(QStringLiteral("Level meter, 24 bars"), meterRow(0.0, 24));
    add(QString(), meterRow(0.42, 24));
    add(QString(), meterRow(0.9, 24));
    add(QStringLiteral("Level meter, 12 bars"), meterRow(0.62, 12));

    auto* normal = new RecordButton(QStringLiteral("Start Recording"));
    normal->setFixedWidth(240);
    auto* pressed = new RecordButton(QStringLiteral("Start Recording"));
    pressed->setFixedWidth(240);
    pressed->setObjectName(QStringLiteral("pressedRecord"));
    auto* off2 = new RecordButton(QStringLiteral("Start Recording"));
    off2->setFixedWidth(240);
    off2->setEnabled(false);
    // There is no spacing because three buttons of 240 already take 720. Of the scene's 1030,
    // margins of 48 and a column gap of 28 leave 954, so the headings get 234.
    add(QStringLiteral("Record button: normal, pressed, disabled"), row({ normal, pressed, off2 }, 0));

    add(QStringLiteral("Gradients: accent, record"), new GradientSwatches);

    auto* frame = new CardFrame(14);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(16, 14, 16, 14);
    frameLayout->setSpacing(6);
    auto* frameTitle = new QLabel(QStringLiteral("Card"));
    frameTitle->setFont(fonts::headline());
    frameLayout->addWidget(frameTitle);
    frameLayout->addWidget(
        new ToneLabel(QStringLiteral("The card look: a quiet fill with a hairline border."), Tone::secondary,
            fonts::callout()));
    // The frame goes into the grid directly and not through `row`, so there is no stretch beside
    // it; the fixed width keeps it from filling the column.
    frame->setFixedWidth(420);
    add(QStringLiteral("Card frame"), frame);

    auto* push = new QPushButton(QStringLiteral("Choose…"));
    auto* prominent = new QPushButton(QStringLiteral("Apply Crop"));
    // The page is no dialog, so this has no bearing on the Enter key; it makes the style draw the
    // button as the default one.
    prominent->setDefault(true);
    auto* check = new QCheckBox(QStringLiteral("Microphone"));
    check->setChecked(true);
    auto* combo = new QComboBox;
    combo->addItems({ QStringLiteral("Built-in Audio"), QStringLiteral("USB Microphone") });
    auto* edit = new QLineEdit(QStringLiteral("Bastovin"));
    edit->setFixedWidth(120);
    auto* slider = new QSlider(Qt::Horizontal);
    // A QSlider runs from 0 to 99 unless told otherwise, so 40 puts the handle a little left of
    // the middle.
    slider->setValue(40);
    slider->setFixedWidth(110);
    add(QStringLiteral("The style's own controls"), row({ push, prominent, check, combo, edit, slider }, 12));

    grid->setColumnStretch(1, 1);
    // After the last `add`, `line` is one past the rows in use. Giving this empty row the stretch
    // keeps the others packed at the top, so it has to come after every `add`.
    grid->setRowStretch(line, 1);
    return page;
}

QWidget* buildBanners()
{
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 12);
    column->setSpacing(0);
    // The callbacks do nothing, but a callback that does nothing still counts as set, unlike the
    // empty ones in `plain`. Only the notice that carries a file path is given the full set.
    const NoticeBanner::Actions withFile { [] {}, [](const QString&) {}, [](const QString&) {} };
    const NoticeBanner::Actions plain { [] {}, {}, {} };
    const auto banner = [&](const Notice& notice, const NoticeBanner::Actions& actions) {
        auto* b = new NoticeBanner(actions);
        b->setNotice(notice);
        column->addWidget(b);
    };
    banner(Notice::make(Notice::Kind::info, QStringLiteral("Recording will start in a moment"),
               QStringLiteral("Bastovin is waiting for the window to come to the front.")),
        plain);
    banner(Notice::make(Notice::Kind::success, QStringLiteral("Saved “Design review.mp4”"),
               QStringLiteral("2 min 14 s, 48.2 MB, in Videos/Bastovin."),
               QStringLiteral("/home/user/Videos/Bastovin/Design review.mp4")),
        withFile);
    banner(Notice::make(Notice::Kind::warning, QStringLiteral("The microphone stopped"),
               QStringLiteral(
                   "The recording goes on without it. Check that the microphone is still connected.")),
        plain);
    banner(Notice::make(Notice::Kind::error, QStringLiteral("Recording failed"),
               QStringLiteral(
                   "The disk is full. Free some space or choose another save folder in Settings, then try "
                   "again. Nothing that was recorded before the disk filled up is lost.")),
        plain);
    column->addWidget(new PermissionBanner);
    column->addStretch();
    return page;
}

QWidget* buildIcons()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(20, 16, 20, 16);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(10);
    constexpr int columns = 6;
    int i = 0;
    // The sheet walks the table itself, so a new icon turns up here by itself. The scene's height
    // is fixed, though, and may have to grow with the number of rows.
    for (const auto& entry : iconTable) {
        auto* cell = new QWidget;
        auto* layout = new QVBoxLayout(cell);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(4);
        layout->addWidget(new SymbolView(entry.icon, 24, Tone::primary), 0, Qt::AlignHCenter);
        auto* name = new ToneLabel(iconName(entry.icon), Tone::secondary, fonts::caption());
        // The label is as wide as its cell, so the text has to be centred within it to stand under
        // the icon.
        name->setAlignment(Qt::AlignHCenter);
        layout->addWidget(name);
        // Equal cells keep the columns even whatever the length of the names: 6 * 158 plus five
        // gaps of 6 and margins of 40 make 1018, just within the scene's 1030.
        cell->setFixedWidth(158);
        // Fills row by row: with six columns, entry 7 lands in row 1, column 1.
        grid->addWidget(cell, i / columns, i % columns);
        ++i;
    }
    return page;
}

// The builder is passed and not called, because this object is constructed during static
// initialisation, when there is no QApplication yet and no widget may be made. The last function
// gets the built page and applies the pointer states that the builder can't set.
const SceneRegistration cards(
    { QStringLiteral("kit-cards"), { 1030, 620 }, buildCards, [](QWidget* content) {
         screenshots::hover(content->findChild<QWidget*>(QStringLiteral("hovered")));
         screenshots::hover(content->findChild<QWidget*>(QStringLiteral("selectedHovered")));
     } });
// Both names are set in `buildControls`; renaming one there without changing it here leaves
// `findChild` with a null result.
const SceneRegistration controls(
    { QStringLiteral("kit-controls"), { 1030, 700 }, buildControls, [](QWidget* content) {
         screenshots::hover(content->findChild<QWidget*>(QStringLiteral("hoveredChip")));
         screenshots::press(content->findChild<QWidget*>(QStringLiteral("pressedRecord")));
     } });
// This scene and the next have no pointer states to show, so they pass no function to run on the
// built page.
const SceneRegistration banners({ QStringLiteral("kit-banners"), { 1030, 640 }, buildBanners });
const SceneRegistration iconSheet({ QStringLiteral("kit-icons"), { 1030, 940 }, buildIcons });

} // namespace
