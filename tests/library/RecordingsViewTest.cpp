#include "library/RecordingsView.h"

#include "common/AwaitTask.h"
#include "common/FakeFileManager.h"
#include "common/Fixtures.h"
#include "common/MediaFixtures.h"
#include "common/PaintCounter.h"
#include "common/PrivateBus.h"
#include "library/RecordingRow.h"
#include "library/RecordingsViewModel.h"
#include "library/StorageSummary.h"
#include "model/SaveFolder.h"
#include "model/SettingsStore.h"
#include "platform/desktop/PathBookmarks.h"
#include "ui/Motion.h"
#include "ui/SearchField.h"
#include "workflow/Detach.h"

#include <QAbstractButton>
#include <QAction>
#include <QAccessible>
#include <QApplication>
#include <QEnterEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPromise>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>
#include <gtest/gtest.h>
#include <mutex>
#include <memory>

using namespace bastovin;
using namespace bastovin::test;
using namespace Qt::StringLiterals;

namespace {

// The main window as the page sees it: what was asked of it, in order.
struct FakeShell : AppShell {
    QStringList calls;
    void setPlayerItem(const PlayerItem& item) override { calls.append(u"play "_s + item.url); }
    void showMainWindow() override { calls.append(u"show"_s); }
};

// Details handed out when the test says so.
struct HeldDetails {
    QList<std::shared_ptr<QPromise<RecordingDetails>>> pending;

    QFuture<RecordingDetails> load(const QString&)
    {
        auto promise = std::make_shared<QPromise<RecordingDetails>>();
        promise->start();
        pending.append(promise);
        return promise->future();
    }
    void answerAll(double duration)
    {
        for (const auto& promise : std::exchange(pending, {})) {
            QImage picture(32, 18, QImage::Format_RGB32);
            picture.fill(Qt::darkCyan);
            promise->addResult(RecordingDetails { picture, duration, false, -1, {} });
            promise->finish();
        }
    }
};

class RecordingsViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::motion::setEnabled(false);
        ASSERT_TRUE(QDir().mkpath(folder()));
    }

    void TearDown() override
    {
        view.reset();
        library.reset();
        // A reload still waiting resumes later with details, not with a cancelled future.
        details.answerAll(1);
    }

    QString folder() const { return dir.filePath(u"home/Videos/Bastovin"_s); }
    QString file(const QString& name) const { return folder() + u'/' + name; }

    // Files named in order, the first the oldest.
    void touch(const QStringList& names)
    {
        for (qsizetype i = 0; i < names.size(); ++i) {
            QFile f(file(names[i]));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(int(1000 * (i + 1)), 'x'));
            ASSERT_TRUE(f.flush()); // else closing writes, and dates, the file again
            ASSERT_TRUE(f.setFileTime(base.addSecs(i), QFileDevice::FileModificationTime));
        }
    }

    // The library over the folder, with details that come when the test says (unless told to
    // read the files), a counted beep and disk figures the test sets.
    RecordingsViewModel& makeLibrary(RecordingsViewModel::Environment environment = {})
    {
        if (!environment.loadDetails)
            environment.loadDetails = [this](const QString& path) { return details.load(path); };
        environment.beep = [this] { ++beeps; };
        environment.creationDate = [](const QFileInfo&) { return std::optional<QDateTime>(); };
        environment.diskSpace = [this](const QString&) {
            std::lock_guard lock(diskMutex);
            return disk;
        };
        // A folder that answers is waited for as long as a loaded machine needs.
        environment.folderAnswerLimit = std::chrono::minutes(1);
        library = std::make_unique<RecordingsViewModel>(saveFolder, environment);
        return *library;
    }

    RecordingsView& makeView(RecordingsView::Services services = {})
    {
        if (!library)
            makeLibrary();
        services.library = library.get();
        services.saveFolder = &saveFolder;
        services.shell = &shell;
        services.chooseWindow = [this] { ++chosen; };
        if (!services.openUrl)
            services.openUrl = [this](const QUrl& url) { opened.append(url); };
        view = std::make_unique<RecordingsView>(std::move(services));
        view->resize(900, 700);
        view->show();
        // Its keys are the window's.
        view->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(view.get(), 30000));
        return *view;
    }

    // Shows the page and waits for its reload to list the folder.
    RecordingsView& showListed(int count)
    {
        RecordingsView& page = makeView();
        waitForRows(count);
        return page;
    }

    void waitForRows(int count)
    {
        QTRY_COMPARE_WITH_TIMEOUT(int(view->rows().size()), count, 10000);
    }

    QStringList shownNames() const
    {
        QStringList names;
        for (RecordingRow* row : view->rows())
            if (row->isVisibleTo(view.get()))
                names.append(QFileInfo(row->item().url).completeBaseName());
        return names;
    }

    template <typename T = QWidget> T* child(const QString& name) const
    {
        T* found = view->findChild<T*>(name);
        EXPECT_TRUE(found) << name.toStdString();
        return found;
    }
    QString label(const QString& name) const { return child<QLabel>(name)->text(); }
    void click(const QString& name) const
    {
        // The page's own commands are actions of the window's toolbar.
        if (auto* action = view->findChild<QAction*>(name))
            action->trigger();
        else
            QTest::mouseClick(child<QAbstractButton>(name), Qt::LeftButton);
    }

    void clickRow(RecordingRow* row) const { QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(60, row->height() / 2)); }

    QTemporaryDir dir;
    SettingsStore store { dir.filePath(u"settings.json"_s) };
    PathBookmarks bookmarks;
    SaveFolder saveFolder { store, bookmarks, folder(), dir.filePath(u"home"_s) };
    HeldDetails details;
    // Set by the test, read by the library off the main thread.
    std::optional<DiskSpace> disk = DiskSpace { 100'000'000'000, 60'000'000'000, 60'000'000'000 };
    std::mutex diskMutex;
    void setDisk(std::optional<DiskSpace> figures)
    {
        std::lock_guard lock(diskMutex);
        disk = figures;
    }
    int beeps = 0;
    int chosen = 0;
    QList<QUrl> opened;
    FakeShell shell;
    std::unique_ptr<RecordingsViewModel> library;
    std::unique_ptr<RecordingsView> view;
    const QDateTime base = QDateTime::fromSecsSinceEpoch(1'700'000'000);
};

} // namespace

// Rows come with the list, before any details, and the same rows fill in when the details
// arrive: hover and all.
TEST_F(RecordingsViewTest, RowsComeFirstAndFillInPlace)
{
    touch({ u"old.mp4"_s, u"middle.mp4"_s, u"new.mp4"_s });
    showListed(3);
    EXPECT_EQ(shownNames(), (QStringList { u"new"_s, u"middle"_s, u"old"_s }));
    const QList<RecordingRow*> before = view->rows();
    for (RecordingRow* row : before) {
        EXPECT_EQ(row->look().placeholder, ui::Icon::film);
        EXPECT_FALSE(row->look().durationBadge);
    }
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(before[1], &enter);
    ASSERT_TRUE(before[1]->isHovering());

    QTRY_VERIFY_WITH_TIMEOUT(!details.pending.isEmpty(), 10000);
    // One by one, newest first: answer until all three have theirs.
    for (int answered = 0; answered < 3; ++answered) {
        QTRY_VERIFY_WITH_TIMEOUT(!details.pending.isEmpty(), 10000);
        details.answerAll(61);
    }
    QTRY_VERIFY_WITH_TIMEOUT(!library->isLoading(), 10000);
    EXPECT_EQ(view->rows(), before);
    for (RecordingRow* row : before) {
        EXPECT_FALSE(row->look().placeholder.has_value());
        EXPECT_EQ(row->look().chips.value(2), u"01:01"_s);
    }
    EXPECT_TRUE(before[1]->isHovering());
}

// Details that arrive while the page is hidden touch no row; the page catches up when shown.
// While shown, only the row whose recording took details changes.
TEST_F(RecordingsViewTest, RowsChangeOnlyForTheirOwnDetailsAndNotWhileHidden)
{
    touch({ u"old.mp4"_s, u"new.mp4"_s });
    showListed(2);
    QTRY_VERIFY_WITH_TIMEOUT(!details.pending.isEmpty(), 10000);
    RecordingRow* newest = view->rows()[0];
    RecordingRow* oldest = view->rows()[1];
    const RecordingItem untouched = oldest->item();
    details.answerAll(61); // the newest
    QTRY_VERIFY_WITH_TIMEOUT(newest->item().metadataLoaded, 10000);
    EXPECT_EQ(oldest->item(), untouched);
    EXPECT_FALSE(oldest->item().metadataLoaded);

    view->hide();
    QTRY_VERIFY_WITH_TIMEOUT(!details.pending.isEmpty(), 10000);
    details.answerAll(62); // the oldest, while hidden
    QTRY_VERIFY_WITH_TIMEOUT(!library->isLoading(), 10000);
    ASSERT_TRUE(library->items()[1].metadataLoaded);
    EXPECT_FALSE(oldest->item().metadataLoaded) << "a hidden page leaves its rows alone";

    view->show();
    EXPECT_TRUE(oldest->item().metadataLoaded);
    EXPECT_EQ(oldest->look().chips.value(2), u"01:02"_s);
}

// A real folder: two recordings and a file that is not one; the broken one is marked.
TEST_F(RecordingsViewTest, ReadsRealRecordings)
{
    SourceSpec spec;
    spec.seconds = 2;
    ASSERT_FALSE(makeSource(file(u"first take.mp4"_s), spec).isEmpty());
    ASSERT_FALSE(makeSource(file(u"second take.mp4"_s), spec).isEmpty());
    touch({ u"broken.mp4"_s });
    RecordingsViewModel::Environment real;
    real.loadDetails = [](const QString& path) {
        return QtConcurrent::run(&RecordingsViewModel::loadDetails, path, RecordingsViewModel::thumbnailBox());
    };
    makeLibrary(real);
    showListed(3);
    QTRY_VERIFY_WITH_TIMEOUT(!library->isLoading(), 30000);
    // The test desktop's screen has a pixel ratio of 1: a thumbnail is held at the size drawn.
    EXPECT_EQ(RecordingsViewModel::thumbnailBox(), RecordingsViewModel::kThumbnailShown);
    for (RecordingRow* row : view->rows()) {
        if (const auto& thumbnail = row->item().thumbnail) {
            EXPECT_LE(thumbnail->width(), RecordingsViewModel::kThumbnailShown.width());
            EXPECT_LE(thumbnail->height(), RecordingsViewModel::kThumbnailShown.height());
        }
        const bool broken = row->item().url.endsWith(u"broken.mp4"_s);
        EXPECT_EQ(row->look().incomplete, broken) << row->item().url.toStdString();
        EXPECT_EQ(row->look().placeholder.has_value(), broken) << row->item().url.toStdString();
        EXPECT_EQ(row->look().durationBadge, !broken) << row->item().url.toStdString();
    }
}

// A page made while hidden makes no rows, however long the library, and the pass that shows
// it makes none either (it lays out and paints the rest of the page): the rows follow, a batch
// per pass, from the next one.
TEST_F(RecordingsViewTest, RowsAreMadeOnceThePageIsShownAndAfterItsFirstPass)
{
    QStringList names;
    for (int i = 0; i < 60; ++i)
        names.append(u"take %1.mp4"_s.arg(i, 2, 10, QLatin1Char('0')));
    touch(names);
    makeLibrary();
    detach(library->reload());
    QTRY_COMPARE_WITH_TIMEOUT(library->items().size(), names.size(), 10000);

    RecordingsView::Services services;
    services.library = library.get();
    services.saveFolder = &saveFolder;
    services.shell = &shell;
    services.openUrl = [](const QUrl&) {};
    view = std::make_unique<RecordingsView>(std::move(services));
    view->resize(900, 700);
    // Passes go by with the page hidden.
    bool passed = false;
    postAfterTimers(view.get(), [&] { postAfterTimers(view.get(), [&] { passed = true; }); });
    QTRY_VERIFY_WITH_TIMEOUT(passed, 10000);
    EXPECT_TRUE(view->rows().isEmpty()) << "rows were made for a hidden page";

    view->show();
    EXPECT_TRUE(view->rows().isEmpty()) << "the pass that shows the page made rows";
    waitForRows(int(names.size()));
}

// A long library's rows are made a batch at a time, so the list arriving never builds them all
// in one pass; every row comes, newest first.
TEST_F(RecordingsViewTest, ALongLibrarysRowsComeABatchAtATime)
{
    makeView();
    // The first listing, of the empty folder, is out of the way.
    QTRY_VERIFY_WITH_TIMEOUT(!library->isLoading(), 10000);
    QStringList names;
    for (int i = 0; i < 150; ++i)
        names.append(u"take %1.mp4"_s.arg(i, 3, 10, QLatin1Char('0')));
    touch(names);
    // The list arrives in one piece from the listing, which runs off the main thread; rows are
    // made a batch per event-loop pass after it.
    qsizetype rowsWhenListed = -1;
    QObject::connect(library.get(), &RecordingsViewModel::itemsChanged, view.get(), [&] {
        if (rowsWhenListed < 0 && library->items().size() == names.size())
            rowsWhenListed = view->rows().size();
    });
    detach(library->reload());
    QTRY_COMPARE_WITH_TIMEOUT(library->items().size(), names.size(), 10000);
    ASSERT_GE(rowsWhenListed, 0);
    EXPECT_LT(rowsWhenListed, names.size()) << "every row was made as the list arrived";

    waitForRows(int(names.size()));
    QStringList newestFirst;
    for (auto name = names.crbegin(); name != names.crend(); ++name)
        newestFirst.append(QFileInfo(*name).completeBaseName());
    EXPECT_EQ(shownNames(), newestFirst);
}

// Rows coming a batch at a time below the ones in view leave those as they are: the list grows
// without painting them again.
TEST_F(RecordingsViewTest, ABatchOfRowsBelowRepaintsNoRowInView)
{
    QStringList first;
    for (int i = 0; i < 12; ++i)
        first.append(u"recent %1.mp4"_s.arg(i, 2, 10, QLatin1Char('0')));
    touch(first);
    showListed(int(first.size()));
    // Enough for a scroll bar: the rows in view keep their width from here on.
    const auto* scroll = child<QScrollArea>(u"recordings.scroll"_s);
    QTRY_VERIFY_WITH_TIMEOUT(scroll->verticalScrollBar()->isVisible(), 10000);
    QList<RecordingRow*> inView;
    for (RecordingRow* row : view->rows())
        if (!row->visibleRegion().isEmpty())
            inView.append(row);
    ASSERT_FALSE(inView.isEmpty());
    PaintCounter counter;
    for (RecordingRow* row : inView)
        row->installEventFilter(&counter);
    QCoreApplication::sendPostedEvents();
    counter.paints = 0;

    // Older than every one listed: their rows go below.
    for (int i = 0; i < 150; ++i) {
        QFile f(file(u"older %1.mp4"_s.arg(i, 3, 10, QLatin1Char('0'))));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(1000, 'x'));
        ASSERT_TRUE(f.flush());
        ASSERT_TRUE(f.setFileTime(base.addSecs(-1000 + i), QFileDevice::FileModificationTime));
    }
    detach(library->reload());
    waitForRows(int(first.size()) + 150);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(counter.paints, 0);
}

// The search narrows the list by name; the header keeps counting the whole library; nothing
// found says so with the query as typed.
TEST_F(RecordingsViewTest, SearchNarrowsTheList)
{
    touch({ u"Second Take.mp4"_s, u"TAKE 2.mp4"_s, u"Interview.mp4"_s });
    showListed(3);
    EXPECT_EQ(label(u"recordings.count"_s), u"3 recordings"_s);
    auto* search = child<ui::SearchField>(u"recordings.search"_s);
    QTest::keyClicks(search->lineEdit(), u"  take "_s);
    EXPECT_EQ(shownNames(), (QStringList { u"TAKE 2"_s, u"Second Take"_s }));
    EXPECT_EQ(label(u"recordings.count"_s), u"3 recordings"_s);
    EXPECT_FALSE(child<QLabel>(u"recordings.noMatch"_s)->isVisibleTo(view.get()));

    search->setText(u"  zebra"_s);
    EXPECT_TRUE(shownNames().isEmpty());
    EXPECT_TRUE(child<QLabel>(u"recordings.noMatch"_s)->isVisibleTo(view.get()));
    EXPECT_EQ(label(u"recordings.noMatch"_s), u"No recordings match “  zebra”"_s);
    search->setText({});
    EXPECT_EQ(shownNames().size(), 3);
}

// Selecting two, the Delete key asks, and confirming moves both to the trash: their rows go
// and selection mode ends.
TEST_F(RecordingsViewTest, SelectedRecordingsGoToTheTrash)
{
    const QString data = dir.filePath(u"data"_s);
    ScopedEnvironment trashHome("XDG_DATA_HOME", QFile::encodeName(data));
    touch({ u"a.mp4"_s, u"b.mp4"_s, u"c.mp4"_s });
    showListed(3);
    click(u"recordings.select"_s);
    EXPECT_EQ(label(u"recordings.selectionTitle"_s), u"Select recordings"_s);
    EXPECT_FALSE(child<QPushButton>(u"recordings.delete"_s)->isEnabled());
    // The Delete key with nothing selected asks nothing.
    QTest::keyClick(view.get(), Qt::Key_Delete);
    EXPECT_FALSE(view->deleteDialog());

    const QList<RecordingRow*> rows = view->rows(); // c, b, a
    clickRow(rows[0]);
    clickRow(rows[2]);
    EXPECT_EQ(label(u"recordings.selectionTitle"_s), u"2 selected · 4 KB"_s);
    EXPECT_TRUE(rows[0]->isSelected() && rows[2]->isSelected() && !rows[1]->isSelected());

    QTest::keyClick(view.get(), Qt::Key_Delete);
    QMessageBox* dialog = view->deleteDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->text(), u"Move 2 recordings to the Trash?"_s);
    EXPECT_EQ(dialog->informativeText(), u"They go to the Trash, so you can still put them back from there."_s);
    QTest::mouseClick(dialog->findChild<QPushButton*>(u"recordings.confirmTrash"_s), Qt::LeftButton);

    QTRY_COMPARE_WITH_TIMEOUT(int(view->rows().size()), 1, 10000);
    EXPECT_EQ(view->rows()[0]->item().url, file(u"b.mp4"_s));
    EXPECT_FALSE(view->state().selecting);
    EXPECT_TRUE(view->state().selection.isEmpty());
    for (const char* name : { "a.mp4", "c.mp4" }) {
        EXPECT_FALSE(QFileInfo::exists(file(QString::fromLatin1(name))));
        EXPECT_TRUE(QFileInfo::exists(data + u"/Trash/files/"_s + QString::fromLatin1(name)));
    }
    EXPECT_EQ(beeps, 0);
}

// One recording from its row: the dialog names it; Cancel changes nothing. A file the trash
// refuses stays listed, beeps once and leaves the selection, which ends selection mode.
TEST_F(RecordingsViewTest, OneRecordingAndARefusedTrash)
{
    touch({ u"keep me.mp4"_s, u"stuck.mp4"_s });
    RecordingsViewModel::Environment environment;
    environment.moveToTrash = [](const QString&) { return false; };
    makeLibrary(environment);
    showListed(2);
    RecordingRow* stuck = view->rows()[0];
    QTest::mouseClick(stuck, Qt::LeftButton, {}, stuck->actionRect(RecordingRow::Action::trash).center().toPoint());
    ASSERT_TRUE(view->deleteDialog());
    EXPECT_EQ(view->deleteDialog()->text(), u"Move this recording to the Trash?"_s);
    EXPECT_EQ(view->deleteDialog()->informativeText(), u"stuck"_s);
    QTest::mouseClick(view->deleteDialog()->findChild<QPushButton*>(u"recordings.cancelTrash"_s), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!view->deleteDialog(), 10000);
    EXPECT_TRUE(view->state().pendingDelete.isEmpty());

    click(u"recordings.select"_s);
    clickRow(stuck);
    ASSERT_TRUE(view->state().selection.contains(stuck->item().url));
    click(u"recordings.delete"_s);
    ASSERT_TRUE(view->deleteDialog());
    QTest::mouseClick(view->deleteDialog()->findChild<QPushButton*>(u"recordings.confirmTrash"_s), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(beeps, 1, 10000);
    EXPECT_EQ(view->rows().size(), 2);
    EXPECT_TRUE(view->state().selection.isEmpty());
    EXPECT_FALSE(view->state().selecting);
}

// Select All with a search on takes the shown rows; Escape is Done.
TEST_F(RecordingsViewTest, SelectAllAndEscape)
{
    touch({ u"take one.mp4"_s, u"take two.mp4"_s, u"other.mp4"_s });
    showListed(3);
    click(u"recordings.select"_s);
    child<ui::SearchField>(u"recordings.search"_s)->setText(u"take"_s);
    EXPECT_EQ(child<QPushButton>(u"recordings.selectAll"_s)->text(), u"Select All"_s);
    click(u"recordings.selectAll"_s);
    EXPECT_EQ(view->state().selection.size(), 2);
    EXPECT_EQ(label(u"recordings.selectionTitle"_s), u"2 selected · 3 KB"_s);
    EXPECT_EQ(child<QPushButton>(u"recordings.selectAll"_s)->text(), u"Deselect All"_s);
    QTest::keyClick(view.get(), Qt::Key_Escape);
    EXPECT_FALSE(view->state().selecting);
    EXPECT_TRUE(view->state().selection.isEmpty());
    EXPECT_EQ(child<QStackedWidget>(u"recordings.header"_s)->currentIndex(), 0);
}

// A selected file removed behind the program's back leaves the selection at the next reload.
TEST_F(RecordingsViewTest, ReloadPrunesTheSelection)
{
    touch({ u"a.mp4"_s, u"b.mp4"_s });
    showListed(2);
    QTRY_VERIFY_WITH_TIMEOUT(!details.pending.isEmpty(), 10000);
    details.answerAll(3);
    QTRY_VERIFY_WITH_TIMEOUT(!details.pending.isEmpty(), 10000);
    details.answerAll(3);
    QTRY_VERIFY_WITH_TIMEOUT(!library->isLoading(), 10000);
    click(u"recordings.select"_s);
    for (RecordingRow* row : view->rows())
        clickRow(row);
    ASSERT_EQ(view->state().selection.size(), 2);
    ASSERT_TRUE(QFile::remove(file(u"a.mp4"_s)));
    click(u"recordings.reload"_s);
    waitForRows(1);
    EXPECT_EQ(view->state().selection, QSet<QString> { file(u"b.mp4"_s) });
    EXPECT_TRUE(view->state().selecting);
}

// Double click plays: the player item first, then the main window.
TEST_F(RecordingsViewTest, DoubleClickOpensThePlayer)
{
    touch({ u"a.mp4"_s });
    showListed(1);
    RecordingRow* row = view->rows()[0];
    QTest::mouseDClick(row, Qt::LeftButton, {}, QPoint(60, row->height() / 2));
    EXPECT_EQ(shell.calls, (QStringList { u"play "_s + file(u"a.mp4"_s), u"show"_s }));
}

// Show in Folder asks the file manager on the bus for the file.
TEST_F(RecordingsViewTest, ShowInFolderAsksTheFileManager)
{
    PrivateBus bus;
    FakeFileManager fileManager(bus.address());
    ASSERT_TRUE(fileManager.registered());
    touch({ u"my take.mp4"_s });
    RecordingsView::Services services;
    services.bus = bus.connect();
    makeView(services);
    waitForRows(1);
    RecordingRow* row = view->rows()[0];
    QTest::mouseClick(row, Qt::LeftButton, {}, row->actionRect(RecordingRow::Action::reveal).center().toPoint());
    QTRY_COMPARE_WITH_TIMEOUT(fileManager.shownItems().size(), 1, 10000);
    EXPECT_EQ(fileManager.shownItems()[0], QStringList { QString::fromUtf8(QUrl::fromLocalFile(file(u"my take.mp4"_s)).toEncoded()) });
    EXPECT_TRUE(opened.isEmpty());
    view.reset();
}

// Open Folder makes the folder when it is missing and opens it.
TEST_F(RecordingsViewTest, OpenFolderOpensTheSaveFolder)
{
    makeView();
    QTRY_VERIFY_WITH_TIMEOUT(!library->isLoading(), 10000);
    ASSERT_TRUE(QDir(folder()).removeRecursively());
    click(u"recordings.openFolder"_s);
    EXPECT_EQ(opened, QList<QUrl> { QUrl::fromLocalFile(folder()) });
    EXPECT_TRUE(QFileInfo(folder()).isDir());
}

// The empty page names the save folder and leads to the window picker. (The library lists a
// folder at once, so its loading state never comes with an empty list.)
TEST_F(RecordingsViewTest, EmptyLibrary)
{
    makeView();
    QTRY_VERIFY_WITH_TIMEOUT(!library->isLoading(), 10000);
    EXPECT_EQ(label(u"recordings.emptyTitle"_s), u"No recordings yet"_s);
    EXPECT_EQ(label(u"recordings.emptyMessage"_s), u"Record a window and it shows up here.\nSaved to ~/Videos/Bastovin"_s);
    EXPECT_TRUE(child(u"recordings.chooseWindow"_s)->isVisibleTo(view.get()));
    click(u"recordings.chooseWindow"_s);
    EXPECT_EQ(chosen, 1);
}

// A save folder that cannot be used shows why, not an empty library.
TEST_F(RecordingsViewTest, UnusableFolderShowsItsError)
{
    ASSERT_TRUE(QDir(dir.filePath(u"home/Videos"_s)).removeRecursively());
    QFile blocker(dir.filePath(u"home/Videos"_s));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    makeView();
    QTRY_VERIFY_WITH_TIMEOUT(!library->isLoading(), 10000);
    EXPECT_EQ(label(u"recordings.emptyTitle"_s), u"The save folder can't be used"_s);
    EXPECT_TRUE(label(u"recordings.emptyMessage"_s).startsWith(u"Couldn't create the folder ~/Videos/Bastovin:"_s));
    EXPECT_FALSE(child(u"recordings.chooseWindow"_s)->isVisibleTo(view.get()));
}

TEST_F(RecordingsViewTest, LeavingThePageReadsTheStorageOnceMore)
{
    touch({ u"a.mp4"_s });
    RecordingsView::Services services;
    services.storageInterval = std::chrono::hours(1); // no tick comes while the test runs
    makeView(services);
    waitForRows(1);
    StorageSummary* card = view->storageSummary();
    EXPECT_EQ(card->disk(), disk);
    setDisk(DiskSpace { 100'000'000'000, 900'000'000, 900'000'000 });
    view->hide();
    QTRY_COMPARE_WITH_TIMEOUT(card->disk(), disk, 10000);
}

// While shown the storage card follows the disk on its tick; hidden, it stops asking. Each visit
// starts without search or selection.
TEST_F(RecordingsViewTest, StorageFollowsTheDiskWhileShown)
{
    touch({ u"a.mp4"_s });
    RecordingsView::Services services;
    services.storageInterval = std::chrono::milliseconds(20);
    makeView(services);
    waitForRows(1);
    StorageSummary* card = view->storageSummary();
    EXPECT_EQ(card->disk(), disk);
    EXPECT_EQ(card->recordingCount(), 1);
    EXPECT_EQ(card->recordingsBytes(), 1000);
    setDisk(DiskSpace { 100'000'000'000, 900'000'000, 900'000'000 });
    QTRY_COMPARE_WITH_TIMEOUT(card->disk(), disk, 10000);
    EXPECT_EQ(storageWarning(card->disk()), StorageWarning::almostFull);

    click(u"recordings.select"_s);
    child<ui::SearchField>(u"recordings.search"_s)->setText(u"x"_s);
    view->hide();
    view->show();
    EXPECT_FALSE(view->state().selecting);
    EXPECT_TRUE(view->state().query.isEmpty());
    EXPECT_TRUE(child<ui::SearchField>(u"recordings.search"_s)->text().isEmpty());
}

// Every control the page shows has a name and a role for assistive technology, in both modes.
TEST_F(RecordingsViewTest, EveryShownControlIsNamed)
{
    touch({ u"a.mp4"_s, u"b.mp4"_s });
    showListed(2);
    const auto check = [this](const char* mode) {
        for (QWidget* widget : view->findChildren<QWidget*>()) {
            if (!widget->isVisibleTo(view.get()) || widget->inherits("QScrollBar"))
                continue;
            const bool control = qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLineEdit*>(widget)
                || qobject_cast<RecordingRow*>(widget) || qobject_cast<StorageSummary*>(widget);
            if (!control)
                continue;
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
            ASSERT_TRUE(face) << mode;
            EXPECT_FALSE(face->text(QAccessible::Name).isEmpty())
                << mode << " " << widget->metaObject()->className() << " " << widget->objectName().toStdString();
            EXPECT_NE(face->role(), QAccessible::NoRole) << mode << " " << widget->objectName().toStdString();
        }
    };
    check("browse");
    click(u"recordings.select"_s);
    check("select");
}
