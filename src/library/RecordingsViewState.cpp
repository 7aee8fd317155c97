/*
 * Turns the library's list and the page's search, selection and mode into what is shown. Each call
 * takes the current items as an argument and works on them afresh; between calls only the query,
 * the selection's urls and the mode carry over. When the list changes, prune has to run, since the
 * selection is matched by url alone.
 */
#include "library/RecordingsViewState.h"

#include "library/RecordingsTexts.h"

#include <QFileInfo>
#include <QLocale>

namespace bastovin {

namespace {

// A tab is a control character and not in Unicode's space category, so it is tested by itself; the
// category takes in the no-break space too, but no line breaks.
bool isSpaceOrTab(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

} // namespace

QString recordingName(const QString& url)
{
    // Only the last dot counts: "/a/talk.v2.mov" gives "talk.v2".
    const QString fileName = QFileInfo(url).fileName();
    const qsizetype dot = fileName.lastIndexOf(u'.');
    // A name that is only an extension keeps it, as a path without an extension would.
    return dot > 0 ? fileName.left(dot) : fileName;
}

QString trimSpacesAndTabs(const QString& query)
{
    qsizetype begin = 0;
    qsizetype end = query.size();
    while (begin < end && isSpaceOrTab(query.at(begin)))
        ++begin;
    while (end > begin && isSpaceOrTab(query.at(end - 1)))
        --end;
    return query.mid(begin, end - begin);
}

bool matchesQuery(const RecordingItem& item, const QString& query)
{
    const QString trimmed = trimSpacesAndTabs(query);
    if (trimmed.isEmpty())
        return true;
    // Both sides in capitals by the user's language ("i" and "İ" in Turkish, "ß" and "SS").
    const QLocale locale;
    return locale.toUpper(recordingName(item.url)).contains(locale.toUpper(trimmed));
}

TrashConfirmation trashConfirmation(const QList<RecordingItem>& items)
{
    if (items.size() == 1)
        return { recordingsTexts::trashOneTitle, recordingsTexts::trashOneButton, recordingName(items.first().url) };
    return { recordingsTexts::trashManyTitle(items.size()), recordingsTexts::trashManyButton(items.size()),
        recordingsTexts::trashManyMessage };
}

QList<RecordingItem> RecordingsViewState::filteredItems(const QList<RecordingItem>& items) const
{
    if (trimSpacesAndTabs(query).isEmpty())
        return items;
    QList<RecordingItem> shown;
    for (const RecordingItem& item : items)
        if (matchesQuery(item, query))
            shown.append(item);
    return shown;
}

QList<RecordingItem> RecordingsViewState::selectedItems(const QList<RecordingItem>& items) const
{
    QList<RecordingItem> chosen;
    for (const RecordingItem& item : items)
        if (selection.contains(item.url))
            chosen.append(item);
    return chosen;
}

bool RecordingsViewState::selectAllDeselects(const QList<RecordingItem>& filtered) const
{
    return selection.size() == filtered.size() && !filtered.isEmpty();
}

void RecordingsViewState::selectAllOrNone(const QList<RecordingItem>& filtered)
{
    // Decided before the clear, which would change the count it compares. Otherwise the shown
    // recordings replace the selection, so selected ones hidden by the search drop out.
    const bool deselect = selectAllDeselects(filtered);
    selection.clear();
    if (deselect)
        return;
    for (const RecordingItem& item : filtered)
        selection.insert(item.url);
}

void RecordingsViewState::toggle(const QString& url)
{
    if (!selection.remove(url))
        selection.insert(url);
}

QString RecordingsViewState::selectionTitle(const QList<RecordingItem>& items) const
{
    if (selection.isEmpty())
        return recordingsTexts::selectRecordings;
    qint64 bytes = 0;
    for (const RecordingItem& item : selectedItems(items))
        bytes += item.size;
    // The count comes from the urls and the bytes from listed items, so the two agree once prune
    // has run.
    return recordingsTexts::selectedSummary(selection.size(), bytes);
}

void RecordingsViewState::trashed(const QList<RecordingItem>& taken)
{
    for (const RecordingItem& item : taken)
        selection.remove(item.url);
    if (selection.isEmpty())
        selecting = false;
}

void RecordingsViewState::prune(const QList<RecordingItem>& items)
{
    QSet<QString> listed;
    for (const RecordingItem& item : items)
        listed.insert(item.url);
    selection.intersect(listed);
    // Unlike in trashed, an emptied selection alone does not end the mode here.
    if (items.isEmpty())
        selecting = false;
}

} // namespace bastovin
