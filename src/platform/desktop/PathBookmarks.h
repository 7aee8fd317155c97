#pragma once

#include "model/SaveFolder.h"

namespace bastovin {

// A chosen folder remembered by its absolute path and its identity on disk (device and
// inode), so that a folder deleted and made again, or a disk no longer mounted at the path,
// is noticed. A folder that was a disk's mount point when chosen counts as gone while that
// disk is not mounted: the empty folder left on the parent disk is not where the user wanted
// recordings to go. Moves are not followed; the path is the folder.
class PathBookmarks : public FolderBookmarks {
public:
    std::optional<QByteArray> create(const QString& folder) override;
    std::optional<Resolved> resolve(const QByteArray& bookmark) override;
};

} // namespace bastovin
