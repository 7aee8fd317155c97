#pragma once

#include "common/FakeBusService.h"

#include <QStringList>
#include <memory>
#include <mutex>

namespace bastovin::test {

// The tray's registry (org.kde.StatusNotifierWatcher) with a tray host said to be present, so
// Qt's tray icon counts the tray as available and registers its item here.
class FakeStatusNotifierWatcher : public FakeBusService {
public:
    struct Record {
        std::mutex mutex;
        QStringList registrations;
        QStringList items;
    };

    explicit FakeStatusNotifierWatcher(const QString& busAddress = {});

    // What every RegisterStatusNotifierItem named, in order.
    QStringList registrations() const;
    // The bus names of the registered items that are still on the bus.
    QStringList items() const;

private:
    FakeStatusNotifierWatcher(const QString& busAddress, std::shared_ptr<Record> record);

    std::shared_ptr<Record> record_;
};

} // namespace bastovin::test
