#pragma once

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QString>
#include <optional>

namespace bastovin {

// One saved recording of the library.
struct RecordingItem {
    QString url; // absolute path of the file; the item's identity
    QDateTime date; // the file's creation date, else its modification date
    qint64 size = 0; // bytes
    std::optional<double> duration; // seconds, once the file's details are read
    std::optional<QImage> thumbnail; // once made
    bool metadataLoaded = false;
    // Once its details are read: the file ends cut short (its writer was stopped, or is still
    // writing), so it plays only as far as its data goes.
    bool incomplete = false;

    // The date and the thumbnail's pixels are left out, so a row whose thumbnail arrives does
    // not count as a different recording.
    friend bool operator==(const RecordingItem& a, const RecordingItem& b)
    {
        return a.url == b.url && a.size == b.size && a.duration == b.duration
            && a.metadataLoaded == b.metadataLoaded && a.incomplete == b.incomplete
            && a.thumbnail.has_value() == b.thumbnail.has_value();
    }
};

inline size_t qHash(const RecordingItem& item, size_t seed = 0)
{
    return ::qHash(item.url, seed);
}

} // namespace bastovin
