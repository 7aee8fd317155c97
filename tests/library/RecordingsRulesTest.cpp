// The library page's rules that need no widget: search, selection, the header's and the
// dialog's texts, and the storage card's thresholds and bar.

#include "library/RecordingsTexts.h"
#include "library/RecordingsViewState.h"
#include "library/StorageSummary.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace bastovin;
using namespace Qt::StringLiterals;

namespace {

RecordingItem item(const QString& url, qint64 size = 0)
{
    RecordingItem result;
    result.url = url;
    result.size = size;
    return result;
}

QStringList names(const QList<RecordingItem>& items)
{
    QStringList list;
    for (const RecordingItem& i : items)
        list.append(recordingName(i.url));
    return list;
}

// The folder's name holds the word the searches look for, so a match on it would show.
const QList<RecordingItem> library {
    item(QStringLiteral("/home/u/Takes/Second Take.mp4"), 1'000),
    item(QStringLiteral("/home/u/Takes/TAKE 2.mp4"), 20'000),
    item(QStringLiteral("/home/u/Takes/Café demo.mov"), 300),
    item(QStringLiteral("/home/u/Takes/notes.v2.m4v"), 4),
};

} // namespace

TEST(RecordingsRules, SearchLooksAtTheNameOnly)
{
    const struct {
        const char16_t* query;
        QStringList shown;
    } cases[] = {
        { u"", { u"Second Take"_s, u"TAKE 2"_s, u"Café demo"_s, u"notes.v2"_s } },
        { u"   ", { u"Second Take"_s, u"TAKE 2"_s, u"Café demo"_s, u"notes.v2"_s } },
        { u"  take ", { u"Second Take"_s, u"TAKE 2"_s } },
        { u"\ttake", { u"Second Take"_s, u"TAKE 2"_s } },
        { u"take\n", {} }, // line breaks are not trimmed
        { u"mp4", {} }, // never the extension
        { u"takes", {} }, // never the folder
        { u"v2", { u"notes.v2"_s } }, // only the last extension goes
        { u"CAFÉ", { u"Café demo"_s } }, // case folds, accents count
        { u"cafe", {} },
        { u"\u00a0demo\u00a0", { u"Café demo"_s } }, // any space separator is a space
    };
    for (const auto& c : cases) {
        RecordingsViewState state;
        state.query = QString::fromUtf16(c.query);
        EXPECT_EQ(names(state.filteredItems(library)), c.shown) << state.query.toStdString();
    }
    // The no-match text repeats the query as typed.
    EXPECT_EQ(recordingsTexts::noMatch(u"  take\n"_s), u"No recordings match “  take\n”"_s);
}

TEST(RecordingsRules, SearchFoldsCaseByTheUsersLanguage)
{
    const QList<RecordingItem> trips { item(u"/v/İzmir gezisi.mp4"_s), item(u"/v/isparta.mp4"_s),
        item(u"/v/Straße.mp4"_s) };
    const auto shown = [&trips](const QString& query) {
        RecordingsViewState state;
        state.query = query;
        return names(state.filteredItems(trips));
    };
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(shown(u"STRASSE"_s), QStringList { u"Straße"_s });
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    EXPECT_EQ(shown(u"izmir"_s), QStringList { u"İzmir gezisi"_s });
    EXPECT_EQ(shown(u"İSPARTA"_s), QStringList { u"isparta"_s });
    EXPECT_EQ(shown(u"ISPARTA"_s), QStringList()) << "in Turkish I is the capital of ı, not of i";
    QLocale::setDefault(before);
}

TEST(RecordingsRules, CountsAndPlurals)
{
    EXPECT_EQ(recordingsTexts::recordingCount(0), u"0 recordings"_s);
    EXPECT_EQ(recordingsTexts::recordingCount(1), u"1 recording"_s);
    EXPECT_EQ(recordingsTexts::recordingCount(2), u"2 recordings"_s);
    EXPECT_EQ(recordingsTexts::fileCount(0), u"· 0 files"_s);
    EXPECT_EQ(recordingsTexts::fileCount(1), u"· 1 file"_s);
    EXPECT_EQ(recordingsTexts::fileCount(2), u"· 2 files"_s);
}

// With a search on, Select All takes exactly the shown recordings, and the size adds up every
// selected one, shown or not.
TEST(RecordingsRules, SelectAllTakesTheShownRecordings)
{
    RecordingsViewState state;
    state.selecting = true;
    EXPECT_EQ(state.selectionTitle(library), u"Select recordings"_s);
    state.toggle(library[2].url); // Café demo, about to be hidden
    state.query = u"take"_s;
    const QList<RecordingItem> shown = state.filteredItems(library);
    ASSERT_EQ(shown.size(), 2);
    EXPECT_FALSE(state.selectAllDeselects(shown));
    state.selectAllOrNone(shown);
    EXPECT_EQ(state.selection, (QSet<QString> { library[0].url, library[1].url }));

    state.toggle(library[2].url);
    EXPECT_EQ(state.selectionTitle(library), u"3 selected · 21 KB"_s);
    EXPECT_EQ(names(state.selectedItems(library)), (QStringList { u"Second Take"_s, u"TAKE 2"_s, u"Café demo"_s }));
}

// Counts are compared, not the recordings: as many selected as shown reads Deselect All even
// when the selected ones are hidden, and clears them; fewer reads Select All and replaces them.
TEST(RecordingsRules, DeselectAllComparesCounts)
{
    RecordingsViewState state;
    state.selecting = true;
    state.selection = { library[2].url, library[3].url };
    state.query = u"take"_s;
    const QList<RecordingItem> shown = state.filteredItems(library);
    EXPECT_TRUE(state.selectAllDeselects(shown));
    state.selectAllOrNone(shown);
    EXPECT_TRUE(state.selection.isEmpty());

    state.selection = { library[3].url };
    EXPECT_FALSE(state.selectAllDeselects(shown));
    state.selectAllOrNone(shown);
    EXPECT_EQ(state.selection, (QSet<QString> { library[0].url, library[1].url }));

    // Nothing shown and nothing selected is never Deselect All.
    state.selection.clear();
    state.query = u"nothing like it"_s;
    EXPECT_FALSE(state.selectAllDeselects(state.filteredItems(library)));
}

TEST(RecordingsRules, TrashConfirmationTexts)
{
    const TrashConfirmation one = trashConfirmation({ library[3] });
    EXPECT_EQ(one.title, u"Move this recording to the Trash?"_s);
    EXPECT_EQ(one.button, u"Move to Trash"_s);
    EXPECT_EQ(one.message, u"notes.v2"_s);
    const TrashConfirmation three = trashConfirmation(library.mid(0, 3));
    EXPECT_EQ(three.title, u"Move 3 recordings to the Trash?"_s);
    EXPECT_EQ(three.button, u"Move 3 to Trash"_s);
    EXPECT_EQ(three.message, u"They go to the Trash, so you can still put them back from there."_s);
}

// What a confirmed trash and a changed list leave of the selection.
TEST(RecordingsRules, TrashAndPruningLeaveOnlyListedSelections)
{
    RecordingsViewState state;
    state.selecting = true;
    state.selection = { library[0].url, library[1].url, library[2].url };
    // Taken recordings leave the selection whether or not the trash took them.
    state.trashed({ library[0], library[1] });
    EXPECT_EQ(state.selection, QSet<QString> { library[2].url });
    EXPECT_TRUE(state.selecting);
    state.trashed({ library[2] });
    EXPECT_TRUE(state.selection.isEmpty());
    EXPECT_FALSE(state.selecting);

    state.selecting = true;
    state.selection = { library[0].url, library[3].url };
    state.prune(library.mid(1));
    EXPECT_EQ(state.selection, QSet<QString> { library[3].url });
    EXPECT_TRUE(state.selecting);
    state.prune({});
    EXPECT_TRUE(state.selection.isEmpty());
    EXPECT_FALSE(state.selecting);
}

TEST(StorageRules, WarningThresholds)
{
    const struct {
        qint64 available;
        StorageWarning warning;
        QString text;
    } cases[] = {
        { 50'000'000'000, StorageWarning::none, {} },
        { 5'000'000'000, StorageWarning::none, {} },
        { 4'999'999'999, StorageWarning::low, u"Running low on space"_s },
        { 1'000'000'000, StorageWarning::low, u"Running low on space"_s },
        { 999'999'999, StorageWarning::almostFull, u"Disk almost full: recording may stop"_s },
        { 0, StorageWarning::almostFull, u"Disk almost full: recording may stop"_s },
    };
    for (const auto& c : cases) {
        const DiskSpace disk { 100'000'000'000, c.available, c.available };
        EXPECT_EQ(storageWarning(disk), c.warning) << c.available;
        EXPECT_EQ(storageWarningText(storageWarning(disk)), c.text) << c.available;
    }
    EXPECT_EQ(storageWarning(std::nullopt), StorageWarning::none);
}

TEST(StorageRules, BarSegments)
{
    const struct {
        const char* what;
        qint64 total, available, recordings;
        StorageSegments expected;
    } cases[] = {
        { "half used, a quarter of it recordings", 1000, 500, 125, { 150, 50 } },
        { "no recordings", 1000, 500, 0, { 200, 0 } },
        { "a few bytes still show", 4'000'000'000'000, 1'000'000'000'000, 10, { 300, 4 } },
        { "recordings beyond the used space are capped", 1000, 600, 900, { 0, 160 } },
        { "more available than the total", 1000, 1200, 100, { 0, 0 } },
        { "no total", 0, 0, 0, { 0, 0 } },
        { "no total divides by 1", 0, -5, 3, { 800, 1200 } },
    };
    for (const auto& c : cases) {
        const StorageSegments segments = storageSegments(400, c.total, c.available, c.recordings);
        EXPECT_NEAR(segments.other, c.expected.other, 0.01) << c.what;
        EXPECT_NEAR(segments.recordings, c.expected.recordings, 0.01) << c.what;
    }
}
