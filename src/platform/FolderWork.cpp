#include "platform/FolderWork.h"

#include "platform/NamedThreadPool.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace bastovin {

namespace {

constexpr int kFolderThreads = 4;

NamedThreadPool* pool()
{
    // Never destroyed: a pool waits for all its threads as it goes, and one of them may never
    // come back from a folder that stopped answering.
    static NamedThreadPool* const made = new NamedThreadPool(QStringLiteral("save-folder"), kFolderThreads);
    return made;
}

} // namespace

QThreadPool* folderPool()
{
    // A call about to end still ends before the program goes; one that hangs is left behind.
    static const bool waitedForAtExit = [] {
        qAddPostRoutine([] { pool()->waitForDone(int(kFolderAnswerLimit.count())); });
        return true;
    }();
    Q_UNUSED(waitedForAtExit);
    return pool();
}

std::optional<qint64> fileSizeAt(const QString& path)
{
    const QFileInfo file(path);
    return file.exists() ? std::optional(file.size()) : std::nullopt;
}

} // namespace bastovin
