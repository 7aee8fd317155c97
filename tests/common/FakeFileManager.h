#pragma once

#include "common/FakeBusService.h"

#include <QList>
#include <QStringList>
#include <memory>
#include <mutex>

namespace bastovin::test {

// A file manager's bus interface (org.freedesktop.FileManager1) that opens nothing and notes
// what it was asked to show.
class FakeFileManager : public FakeBusService {
public:
    struct Record {
        std::mutex mutex;
        QList<QStringList> shownItems;
        QList<QStringList> shownFolders;
    };

    explicit FakeFileManager(const QString& busAddress = {});

    // The URIs of every ShowItems call, in order.
    QList<QStringList> shownItems() const;
    // The URIs of every ShowFolders call, in order.
    QList<QStringList> shownFolders() const;

private:
    FakeFileManager(const QString& busAddress, std::shared_ptr<Record> record);

    std::shared_ptr<Record> record_;
};

} // namespace bastovin::test
