/*
 * Answers the file manager's bus calls by storing their URIs in a record shared between the bus
 * object and the test's side. Calls arrive on the service thread and tests read from their own, so
 * both take the record's mutex.
 */
#include "common/FakeFileManager.h"

namespace bastovin::test {

class FakeFileManagerObject : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    explicit FakeFileManagerObject(std::shared_ptr<FakeFileManager::Record> record)
        : record_(std::move(record))
    {
    }

public slots:
    void ShowItems(const QStringList& uris, const QString& startup_id)
    {
        Q_UNUSED(startup_id);
        std::lock_guard lock(record_->mutex);
        record_->shownItems.append(uris);
    }

    void ShowFolders(const QStringList& uris, const QString& startup_id)
    {
        Q_UNUSED(startup_id);
        std::lock_guard lock(record_->mutex);
        record_->shownFolders.append(uris);
    }

    // Part of the interface, but the call leaves no trace in the record.
    void ShowItemProperties(const QStringList& uris, const QString& startup_id)
    {
        Q_UNUSED(uris);
        Q_UNUSED(startup_id);
    }

private:
    std::shared_ptr<FakeFileManager::Record> record_;
};

FakeFileManager::FakeFileManager(const QString& busAddress)
    : FakeFileManager(busAddress, std::make_shared<Record>())
{
}

// The record is made before the base class because the factory needs it while the base is being
// constructed, when record_ does not exist yet.
FakeFileManager::FakeFileManager(const QString& busAddress, std::shared_ptr<Record> record)
    : FakeBusService(busAddress, QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        [record] { return new FakeFileManagerObject(record); })
    , record_(std::move(record))
{
}

QList<QStringList> FakeFileManager::shownItems() const
{
    // The list is returned as a copy, so the caller can read it without the lock.
    std::lock_guard lock(record_->mutex);
    return record_->shownItems;
}

QList<QStringList> FakeFileManager::shownFolders() const
{
    std::lock_guard lock(record_->mutex);
    return record_->shownFolders;
}

} // namespace bastovin::test

#include "FakeFileManager.moc"
