#include "library/RecordingRow.h"

#include "common/PaintCounter.h"
#include "library/RecordingsTexts.h"
#include "ui/Motion.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>
#include <gtest/gtest.h>

using namespace bastovin;
using namespace Qt::StringLiterals;

namespace {

RecordingItem recording(std::optional<double> duration, bool thumbnail, bool loaded)
{
    RecordingItem item;
    item.url = u"/tmp/Recording 2025-03-05 14.07.09.mp4"_s;
    item.date = QDateTime(QDate(2025, 3, 5), QTime(14, 7, 9));
    item.size = 23'400'000;
    item.duration = duration;
    if (thumbnail)
        item.thumbnail = QImage(32, 18, QImage::Format_RGB32);
    item.metadataLoaded = loaded;
    return item;
}

// A row on screen (offscreen) with its signals counted.
struct ShownRow {
    RecordingRow row;
    QSignalSpy toggles { &row, &RecordingRow::toggleRequested };
    QSignalSpy plays { &row, &RecordingRow::playRequested };
    QSignalSpy reveals { &row, &RecordingRow::revealRequested };
    QSignalSpy deletes { &row, &RecordingRow::deleteRequested };
    QSignalSpy opens { &row, &RecordingRow::openRequested };

    explicit ShownRow(bool selecting)
    {
        ui::motion::setEnabled(false);
        row.setItem(recording(12.0, true, true));
        row.setSelecting(selecting);
        row.resize(700, row.sizeHint().height());
        row.show();
    }
    // A point of the row away from its buttons.
    QPoint plain() const { return { 60, row.height() / 2 }; }
    // A double click as the desktop delivers it: a click, then the double click (after a second
    // press, on some systems) and its release.
    void doubleClick(bool secondPress)
    {
        QTest::mouseClick(&row, Qt::LeftButton, {}, plain());
        if (secondPress)
            QTest::mousePress(&row, Qt::LeftButton, {}, plain());
        QTest::mouseDClick(&row, Qt::LeftButton, {}, plain());
        QTest::mouseRelease(&row, Qt::LeftButton, {}, plain());
    }
    QMenu* openMenu()
    {
        row.openContextMenu(plain());
        return row.findChild<QMenu*>(u"recordingRow.menu"_s);
    }
    static void trigger(QMenu* menu, const QString& name)
    {
        ASSERT_TRUE(menu);
        QAction* action = menu->findChild<QAction*>(name);
        ASSERT_TRUE(action) << name.toStdString();
        action->trigger();
        menu->close();
    }
};

} // namespace

// What a row draws in each state of its item.
TEST(RecordingRow, LookFollowsTheItem)
{
    const QString date = RecordingRowLook::dateText(recording(std::nullopt, false, false).date);
    const struct {
        const char* what;
        RecordingItem item;
        std::optional<ui::Icon> placeholder;
        QStringList chips;
        bool badge, incomplete, playWhenHovered;
    } cases[] = {
        { "loading", recording(std::nullopt, false, false), ui::Icon::film, { date, u"23.4 MB"_s }, false, false, false },
        { "picture and duration", recording(75.0, true, true), std::nullopt, { date, u"23.4 MB"_s, u"01:15"_s }, true,
            false, true },
        { "incomplete", recording(std::nullopt, false, true), ui::Icon::filmBadgeExclamationmark,
            { date, u"23.4 MB"_s }, false, true, false },
        { "duration without picture", recording(3725.0, false, true), ui::Icon::film,
            { date, u"23.4 MB"_s, u"1:02:05"_s }, true, false, false },
        { "picture without duration", recording(std::nullopt, true, true), std::nullopt, { date, u"23.4 MB"_s }, false,
            false, true },
    };
    for (const auto& c : cases) {
        const RecordingRowLook look = RecordingRowLook::of(c.item, false, false);
        EXPECT_EQ(look.placeholder, c.placeholder) << c.what;
        EXPECT_EQ(look.chips, c.chips) << c.what;
        EXPECT_EQ(look.durationBadge, c.badge) << c.what;
        EXPECT_EQ(look.incomplete, c.incomplete) << c.what;
        EXPECT_FALSE(look.playBadge) << c.what;
        EXPECT_EQ(RecordingRowLook::of(c.item, false, true).playBadge, c.playWhenHovered) << c.what;
        // Selection mode: the check mark instead of the buttons, and never the play badge.
        const RecordingRowLook selecting = RecordingRowLook::of(c.item, true, true);
        EXPECT_TRUE(selecting.checkMark && !selecting.hoverActions && !selecting.playBadge) << c.what;
    }
    EXPECT_TRUE(date.contains(u"2025"_s)) << date.toStdString();
}

TEST(RecordingRow, SingleClicksToggleOnlyWhileSelecting)
{
    ShownRow selecting(true);
    QTest::mouseClick(&selecting.row, Qt::LeftButton, {}, selecting.plain());
    EXPECT_EQ(selecting.toggles.count(), 1);
    // A double click leaves the selection as it was and plays nothing.
    for (const bool secondPress : { false, true }) {
        selecting.toggles.clear();
        selecting.doubleClick(secondPress);
        EXPECT_EQ(selecting.toggles.count() % 2, 0) << secondPress;
        EXPECT_EQ(selecting.plays.count(), 0) << secondPress;
    }

    ShownRow browsing(false);
    QTest::mouseClick(&browsing.row, Qt::LeftButton, {}, browsing.plain());
    EXPECT_EQ(browsing.toggles.count() + browsing.plays.count(), 0);
    for (const bool secondPress : { false, true }) {
        browsing.plays.clear();
        browsing.doubleClick(secondPress);
        EXPECT_EQ(browsing.plays.count(), 1) << secondPress;
        EXPECT_EQ(browsing.toggles.count(), 0) << secondPress;
    }
}

TEST(RecordingRow, ButtonsAndMenuAskForTheirActions)
{
    ShownRow shown(false);
    const struct {
        RecordingRow::Action action;
        QSignalSpy* spy;
        const char16_t* menuName;
    } cases[] = {
        { RecordingRow::Action::play, &shown.plays, u"recordingRow.play" },
        { RecordingRow::Action::reveal, &shown.reveals, u"recordingRow.reveal" },
        { RecordingRow::Action::trash, &shown.deletes, u"recordingRow.trash" },
    };
    for (const auto& c : cases) {
        const QPoint centre = shown.row.actionRect(c.action).center().toPoint();
        QTest::mouseClick(&shown.row, Qt::LeftButton, {}, centre);
        EXPECT_EQ(c.spy->count(), 1) << RecordingRow::actionText(c.action).toStdString();
        ShownRow::trigger(shown.openMenu(), QString::fromUtf16(c.menuName));
        EXPECT_EQ(c.spy->count(), 2) << RecordingRow::actionText(c.action).toStdString();
    }
    ShownRow::trigger(shown.openMenu(), u"recordingRow.open"_s);
    EXPECT_EQ(shown.opens.count(), 1);
    EXPECT_EQ(shown.toggles.count(), 0);

    // The menu is the same in selection mode, and its Play plays there too.
    ShownRow selecting(true);
    EXPECT_TRUE(selecting.row.actionRect(RecordingRow::Action::play).isEmpty());
    QMenu* menu = selecting.openMenu();
    ASSERT_TRUE(menu);
    QStringList texts;
    for (QAction* action : menu->actions())
        texts.append(action->isSeparator() ? u"—"_s : action->text());
    EXPECT_EQ(texts,
        (QStringList { u"Play"_s, u"Open in Default Player"_s, u"Show in Folder"_s, u"—"_s, u"Move to Trash"_s }));
    ShownRow::trigger(menu, u"recordingRow.play"_s);
    EXPECT_EQ(selecting.plays.count(), 1);
}

// Assistive technology sees a list item named after the recording, with a Play action outside
// selection mode, its three buttons as pressable children, and a checkable state while selecting.
TEST(RecordingRow, AccessibleAsAListItemWithButtons)
{
    ShownRow shown(false);
    QAccessibleInterface* row = QAccessible::queryAccessibleInterface(&shown.row);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->role(), QAccessible::ListItem);
    EXPECT_EQ(row->text(QAccessible::Name), u"Recording 2025-03-05 14.07.09"_s);
    EXPECT_TRUE(row->text(QAccessible::Description).contains(u"00:12"_s));
    ASSERT_EQ(row->childCount(), 3);
    QStringList names;
    for (int i = 0; i < row->childCount(); ++i) {
        EXPECT_EQ(row->child(i)->role(), QAccessible::Button);
        EXPECT_FALSE(row->child(i)->rect().isEmpty());
        names.append(row->child(i)->text(QAccessible::Name));
    }
    EXPECT_EQ(names, (QStringList { u"Play"_s, u"Show in Folder"_s, u"Move to Trash"_s }));
    row->child(2)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(shown.deletes.count(), 1);
    row->actionInterface()->doAction(recordingsTexts::play);
    EXPECT_EQ(shown.plays.count(), 1);

    shown.row.setSelecting(true);
    EXPECT_EQ(row->childCount(), 0);
    EXPECT_TRUE(row->state().checkable);
    EXPECT_FALSE(row->state().checked);
    row->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(shown.toggles.count(), 1);
    shown.row.setSelected(true);
    EXPECT_TRUE(row->state().checked);
}

// A picture that arrives is drawn in place of the placeholder, in the same row.
TEST(RecordingRow, DrawsThePictureThatArrives)
{
    ShownRow shown(false);
    RecordingItem item = recording(std::nullopt, false, false);
    shown.row.setItem(item);
    const QPoint inPicture(10 + 20, shown.row.height() / 2 - 30);
    const QColor before = shown.row.grab().toImage().pixelColor(inPicture);
    QImage red(32, 18, QImage::Format_RGB32);
    red.fill(Qt::red);
    item.thumbnail = red;
    item.duration = 4;
    item.metadataLoaded = true;
    shown.row.setItem(item);
    const QColor after = shown.row.grab().toImage().pixelColor(inPicture);
    EXPECT_NE(before, after);
    EXPECT_GT(after.red(), 200);
    EXPECT_LT(after.green(), 60);
}

// The page hands every row its item again on each list change: the same item repaints nothing.
TEST(RecordingRow, TheSameItemAgainChangesNothing)
{
    ShownRow shown(false);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown.row));
    test::PaintCounter counter;
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents(); // whatever showing it asked for is drawn
    shown.row.installEventFilter(&counter);
    const RecordingItem same = shown.row.item();
    shown.row.setItem(same);
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.paints, 0);
    RecordingItem longer = same;
    longer.duration = 13.0;
    shown.row.setItem(longer);
    QTRY_VERIFY_WITH_TIMEOUT(counter.paints > 0, 5000);
}

// A name too long for the row is shown whole in a tool tip, as it is: never read as markup.
TEST(RecordingRow, TheToolTipShowsAnElidedNameAsItIs)
{
    ui::motion::setEnabled(false);
    // The tip shows at once, not fading in.
    QApplication::setEffectEnabled(Qt::UI_FadeTooltip, false);
    QApplication::setEffectEnabled(Qt::UI_AnimateTooltip, false);
    // A file's name holds no "/", so no closing tag: markup would still make it bold.
    const QString name = u"<b>Loud &amp; <i>a name far too long to fit in a row this narrow"_s;
    RecordingItem item = recording(12.0, true, true);
    item.url = u"/tmp/"_s + name + u".mp4"_s;
    RecordingRow row;
    row.setItem(item);
    row.resize(420, row.sizeHint().height());
    row.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&row));
    ASSERT_EQ(row.width(), 420);
    // The name's line is above the row's middle, between the picture and the buttons.
    const int x = int(row.actionRect(RecordingRow::Action::play).left()) - 20;
    QString shownText;
    for (int y = 0; y < row.height() / 2 && shownText.isEmpty(); ++y) {
        QHelpEvent help(QEvent::ToolTip, QPoint(x, y), row.mapToGlobal(QPoint(x, y)));
        QApplication::sendEvent(&row, &help);
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* tip = qobject_cast<QLabel*>(widget);
            if (!tip || tip->objectName() != u"qtooltip_label"_s || !tip->isVisible() || tip->text().isEmpty())
                continue;
            // What the label shows of its text.
            const bool markup = tip->textFormat() == Qt::RichText
                || (tip->textFormat() == Qt::AutoText && Qt::mightBeRichText(tip->text()));
            QTextDocument document;
            if (markup)
                document.setHtml(tip->text());
            else
                document.setPlainText(tip->text());
            shownText = document.toPlainText();
        }
    }
    EXPECT_EQ(shownText.toStdString(), name.toStdString());
    QToolTip::hideText();
}
