#pragma once

#include "model/RecordingItem.h"

#include <QList>
#include <QSet>
#include <QString>

namespace bastovin {

// A recording's name as the library shows it: the file name without its extension.
QString recordingName(const QString& url);

// The query with spaces and tabs taken off both ends; line breaks stay.
QString trimSpacesAndTabs(const QString& query);

// Whether the recording's name (never its folder or extension) holds the trimmed query, letter
// case ignored. An empty trimmed query matches everything.
bool matchesQuery(const RecordingItem& item, const QString& query);

// The texts of the confirmation that moves recordings to the trash.
struct TrashConfirmation {
    QString title;
    QString button;
    QString message;
};
TrashConfirmation trashConfirmation(const QList<RecordingItem>& items);

// What the Recordings page keeps of its own while it is shown: the search, the selection and
// the recordings waiting for the delete confirmation. Everything it shows is derived from the
// library's items, which it never holds.
struct RecordingsViewState {
    QList<RecordingItem> pendingDelete;
    bool selecting = false;
    QSet<QString> selection; // by url
    QString query; // as typed

    // The recordings the list shows, in the library's order.
    QList<RecordingItem> filteredItems(const QList<RecordingItem>& items) const;
    // The selected recordings of the whole library, shown or not, in its order.
    QList<RecordingItem> selectedItems(const QList<RecordingItem>& items) const;

    // "Deselect All" when as many recordings are selected as are shown (and that is not none),
    // else "Select All". Counts are compared, not the recordings themselves.
    bool selectAllDeselects(const QList<RecordingItem>& filtered) const;
    void selectAllOrNone(const QList<RecordingItem>& filtered);
    void toggle(const QString& url);
    // The header's title in selection mode.
    QString selectionTitle(const QList<RecordingItem>& items) const;

    // After the trash took what it could of `taken`: none of them stays selected, and selection
    // mode ends when nothing is left selected.
    void trashed(const QList<RecordingItem>& taken);
    // After the library's list changed: the selection keeps only listed recordings, and an empty
    // library ends selection mode.
    void prune(const QList<RecordingItem>& items);
    // Back to how the page starts.
    void reset() { *this = {}; }
};

} // namespace bastovin
