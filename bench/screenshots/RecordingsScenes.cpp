// The Recordings page: its rows, a search that finds nothing, selection, the empty and failed
// library, rows still loading, and the storage card in its three colours.

#include "Scene.h"
#include "library/RecordingRow.h"
#include "library/RecordingsView.h"
#include "library/RecordingsViewModel.h"
#include "library/StorageSummary.h"
#include "model/SaveFolder.h"
#include "model/SettingsStore.h"
#include "platform/desktop/PathBookmarks.h"
#include "ui/SearchField.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPainter>
#include <QPromise>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <cstdio>
#include <memory>

using namespace bastovin;
using bastovin::screenshots::Scene;
using bastovin::screenshots::SceneRegistration;
using namespace Qt::StringLiterals;

namespace {

constexpr QSize pageSize { 980, 720 };

// A picture of a window as a recording's first seconds show it: a title bar, a sidebar and a
// few blocks of content, in one hue.
QImage windowPicture(int hue)
{
    // The hue has to lie within 0 to 359, the range QColor takes. Everything else is fixed to 288
    // by 164: the sidebar, for one, runs from 22 down 142 to the bottom edge.
    QImage image(288, 164, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(image.rect(), QColor::fromHsv(hue, 40, 245));
    painter.fillRect(QRect(0, 0, 288, 22), QColor::fromHsv(hue, 30, 225));
    for (int i = 0; i < 3; ++i) {
        // The hues come out as 350, 40 and 90, the red, amber and green of window buttons. The
        // missing pen set here stays in force, so the rounded blocks below have no outline either.
        painter.setBrush(QColor::fromHsv((i * 50 + 350) % 360, 160, 230));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QRectF(8 + i * 12, 7, 8, 8));
    }
    painter.fillRect(QRect(0, 22, 70, 142), QColor::fromHsv(hue, 60, 215));
    painter.setBrush(QColor::fromHsv(hue, 170, 200));
    painter.drawRoundedRect(QRectF(86, 36, 150, 14), 4, 4);
    painter.setBrush(QColor::fromHsv(hue, 70, 225));
    for (int row = 0; row < 3; ++row)
        painter.drawRoundedRect(QRectF(86, 62 + row * 26, 184 - row * 30, 16), 4, 4);
    return image;
}

// One row of a fixture table. The name has no extension, as Library adds it, and points at a
// string literal, so nothing here owns it.
struct FixtureFile {
    const char16_t* name;
    qint64 size;
    double duration; // 0: the file does not open
    int hue;
    int minutesAgo;
};

// A library over a folder of its own, with details made up from the table. Kept until the
// process ends: every scene's window refers to one.
struct Library {
    // The order of these members matters: settings lives in dir, saveFolder refers to settings and
    // bookmarks, and the model uses saveFolder. Destruction runs the other way round.
    QTemporaryDir dir;
    SettingsStore settings { dir.filePath(u"settings.json"_s) };
    PathBookmarks bookmarks;
    // Even the home folder lies inside the temporary one, so the user's own videos don't get into
    // the pictures.
    SaveFolder saveFolder { settings, bookmarks, dir.filePath(u"home/Videos/Bastovin"_s), dir.filePath(u"home"_s) };
    std::optional<DiskSpace> disk;
    QHash<QString, FixtureFile> files;
    // A QPromise destroyed before it finishes cancels its future, which would end the loading.
    // Keeping the promises here leaves those rows waiting.
    QList<std::shared_ptr<QPromise<RecordingDetails>>> held; // details that never come
    std::unique_ptr<RecordingsViewModel> model;

    struct Recorder : AppShell {
        void setPlayerItem(const PlayerItem&) override { }
        void showMainWindow() override { }
    } shell;

    // Writes the files first and creates the model last, so the folder is complete before the
    // model can look at it. With detailsCome false, the details stay pending.
    Library(const QList<FixtureFile>& table, std::optional<DiskSpace> space, bool detailsCome)
        : disk(space)
    {
        QDir().mkpath(saveFolder.defaultFolder());
        // A fixed moment keeps the dates the same on each run: 18 minutes earlier gives 17:12 that
        // day, and 60 * 32 minutes gives 09:30 the day before.
        const QDateTime now = QDateTime(QDate(2025, 3, 7), QTime(17, 30));
        for (const FixtureFile& entry : table) {
            const QString path = QDir(saveFolder.defaultFolder()).filePath(QString::fromUtf16(entry.name) + u".mp4"_s);
            QFile file(path);
            if (file.open(QIODevice::WriteOnly)) {
                // Gives the file its length without writing the bytes. The time is set afterwards,
                // because resizing would change it again, and while the file is open, as
                // setFileTime() requires.
                file.resize(entry.size);
                file.setFileTime(now.addSecs(-60 * entry.minutesAgo), QFileDevice::FileModificationTime);
            }
            files.insert(path, entry);
        }
        RecordingsViewModel::Environment environment;
        environment.creationDate = [](const QFileInfo&) { return std::optional<QDateTime>(); };
        // Captures this, as loadDetails does, so a Library must stay at its address; library()
        // keeps each one on the heap.
        environment.diskSpace = [this](const QString&) { return disk; };
        environment.loadDetails = [this, detailsCome](const QString& path) {
            auto promise = std::make_shared<QPromise<RecordingDetails>>();
            promise->start();
            if (!detailsCome) {
                held.append(promise);
                return promise->future();
            }
            RecordingDetails details;
            // An unknown path yields a zeroed entry, and its duration of 0 leads to empty details,
            // just like a file that does not open.
            const FixtureFile entry = files.value(path);
            if (entry.duration > 0) {
                details.duration = entry.duration;
                details.thumbnail = windowPicture(entry.hue);
            }
            // The future is already finished when it is returned, so no thread or file reading is
            // involved.
            promise->addResult(details);
            promise->finish();
            return promise->future();
        };
        model = std::make_unique<RecordingsViewModel>(saveFolder, environment);
    }

    // Each call makes a new view without a parent, which the caller must take over. It points into
    // this Library, which has to outlive it.
    RecordingsView* view()
    {
        RecordingsView::Services services;
        services.library = model.get();
        services.saveFolder = &saveFolder;
        services.shell = &shell;
        services.chooseWindow = [] { };
        services.openUrl = [](const QUrl&) { };
        return new RecordingsView(std::move(services));
    }

    void settle() const
    {
        // Runs the event loop while waiting, for up to 5 seconds. A timeout is reported but
        // doesn't stop the run, so a picture is still taken.
        if (!QTest::qWaitFor([this] { return !model->isLoading(); }, 5000))
            std::fprintf(stderr, "screenshots: the library's details did not come\n");
    }
};

const QList<FixtureFile> recordings {
    { u"Recording 2025-03-07 17.12.40", 48'200'000, 83.4, 210, 18 },
    { u"Design review — onboarding flow", 312'000'000, 1'254.0, 28, 95 },
    { u"Recording 2025-03-06 09.12.44", 7'640'000, 12.2, 140, 60 * 32 },
    { u"Bug 4127 repro steps", 1'830'000, 0, 0, 60 * 50 },
    { u"Standup notes", 96'500'000, 3'725.0, 280, 60 * 74 },
};

const DiskSpace roomy { 494'384'795'648, 212'634'701'824, 212'634'701'824 };

Library& library(const QString& key, const QList<FixtureFile>& table, std::optional<DiskSpace> disk, bool detailsCome = true)
{
    // The first call for a key builds the library; later calls return the same one and ignore the
    // other arguments. Scenes use separate keys, so one can spoil its folder without touching
    // another's.
    static QHash<QString, Library*> libraries;
    Library*& entry = libraries[key];
    if (!entry)
        entry = new Library(table, disk, detailsCome);
    return *entry;
}

RecordingsView* viewOf(QWidget* content)
{
    return qobject_cast<RecordingsView*>(content);
}

void settleList(QWidget* content, const QString& key)
{
    Q_UNUSED(content);
    // The empty table is harmless because the scene's page has already built the library under
    // this key. A mistyped key would quietly create an empty library and wait for that instead.
    library(key, {}, std::nullopt).settle();
}

const SceneRegistration list({ u"recordings-list"_s, pageSize,
    [] { return library(u"list"_s, recordings, roomy).view(); },
    [](QWidget* content) {
        // The rows are looked up after the wait, and the size check covers a list with fewer than
        // two.
        settleList(content, u"list"_s);
        // The pointer over the second row: its play badge and bright buttons.
        if (RecordingsView* view = viewOf(content); view && view->rows().size() > 1)
            screenshots::hover(view->rows()[1], QPoint(view->rows()[1]->width() - 60, 40));
    } });

// Has no settling step: its details stay pending, so settle() would just use up its 5 seconds. The
// first four entries are enough here.
const SceneRegistration loading({ u"recordings-loading"_s, pageSize,
    [] { return library(u"loading"_s, recordings.mid(0, 4), roomy, false).view(); } });

const SceneRegistration empty({ u"recordings-empty"_s, pageSize,
    [] { return library(u"empty"_s, {}, roomy).view(); }, [](QWidget* content) { settleList(content, u"empty"_s); } });

const SceneRegistration searching({ u"recordings-search-no-match"_s, pageSize,
    [] { return library(u"search"_s, recordings, roomy).view(); },
    [](QWidget* content) {
        settleList(content, u"search"_s);
        if (auto* search = content->findChild<ui::SearchField*>(u"recordings.search"_s)) {
            // None of the names in the table contains this word.
            search->setText(u"quarterly"_s);
            search->lineEdit()->setFocus();
        }
    } });

const SceneRegistration selecting({ u"recordings-selecting"_s, pageSize,
    [] { return library(u"selecting"_s, recordings, roomy).view(); },
    [](QWidget* content) {
        settleList(content, u"selecting"_s);
        RecordingsView* view = viewOf(content);
        // Selection mode is switched on first, then the first and third rows send the signal for
        // being toggled. The row between them stays unselected, so both looks are in one picture.
        if (auto* select = content->findChild<QAbstractButton*>(u"recordings.select"_s))
            select->click();
        if (view && view->rows().size() > 2) {
            for (int i : { 0, 2 })
                emit view->rows()[i]->toggleRequested();
        }
    } });

const SceneRegistration folderError({ u"recordings-folder-error"_s, pageSize,
    [] {
        // Building the library creates home/Videos/Bastovin. That tree must go before a plain file
        // can take the name Videos, and the view is made once the file is in the way.
        Library& broken = library(u"error"_s, {}, std::nullopt);
        // The folder's parent is a file: the folder can't be made.
        const QString parent = broken.dir.filePath(u"home/Videos"_s);
        QDir(parent).removeRecursively();
        QFile blocker(parent);
        if (blocker.open(QIODevice::WriteOnly))
            blocker.close();
        return broken.view();
    },
    [](QWidget* content) { settleList(content, u"error"_s); } });

// The storage card alone: plenty of room, running low, almost full, and a volume that could not
// be read.
const SceneRegistration storage({ u"recordings-storage-card"_s, { 720, 400 },
    [] {
        auto* page = new QWidget;
        auto* column = new QVBoxLayout(page);
        column->setContentsMargins(20, 20, 20, 20);
        column->setSpacing(14);
        const struct {
            qint64 bytes;
            qint64 count;
            // The first card adds up the table above: its five sizes come to 466'170'000. In the
            // disk figures, the second number is about 43% of the first for roomy, then 1.25% and
            // 0.5%.
            std::optional<DiskSpace> disk;
        } cards[] = {
            { 466'170'000, 5, roomy },
            { 38'400'000'000, 41, DiskSpace { 256'000'000'000, 3'200'000'000, 3'200'000'000 } },
            { 118'000'000'000, 1, DiskSpace { 128'000'000'000, 640'000'000, 640'000'000 } },
            { 2'300'000, 0, std::nullopt },
        };
        for (const auto& card : cards) {
            auto* summary = new StorageSummary(page);
            summary->setFigures(card.bytes, card.count, card.disk);
            column->addWidget(summary);
        }
        // Takes up the spare height, so the cards stay together at the top instead of spreading
        // out.
        column->addStretch(1);
        return page;
    } });

} // namespace
