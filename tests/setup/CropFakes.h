#pragma once

// Stand-ins for the crop screens' tests: a window source whose listing and snapshots the test
// controls, and the settings with the crop memory over them.

#include "model/CropMemory.h"
#include "model/RecordingOptions.h"
#include "model/SettingsStore.h"
#include "platform/PlatformError.h"
#include "workflow/WindowSource.h"

#include <QObject>
#include <QTemporaryDir>
#include <optional>
#include <qcoro/qcorosignal.h>

namespace bastovin::setup::testing {

// Something the fake holds back until the test lets it go.
class CropGate : public QObject {
    Q_OBJECT
public:
    void open() { emit opened(); }
signals:
    void opened();
};

class CropWindowSource final : public IWindowSource {
public:
    // What a listing gives; none: the listing fails.
    std::optional<std::vector<CaptureWindow>> windows = std::vector<CaptureWindow> {};
    int listCalls = 0;

    // The picture a snapshot gives (null: it fails), at once or once the gate opens.
    QImage picture;
    bool holdSnapshots = false;
    CropGate snapshotGate;
    int snapshotCalls = 0;

    QCoro::Task<std::vector<CaptureWindow>> listWindows() override
    {
        ++listCalls;
        if (!windows)
            throw PlatformError(QStringLiteral("x11"), 1, QStringLiteral("no listing"));
        co_return std::vector<CaptureWindow>(*windows);
    }

    QCoro::Task<QImage> thumbnail(const CaptureWindow&, int) override
    {
        throw PlatformError(QStringLiteral("x11"), 1, QStringLiteral("no thumbnails here"));
        co_return QImage();
    }

    QCoro::Task<CaptureService::Screenshot> snapshot(const CaptureWindow&) override
    {
        ++snapshotCalls;
        if (holdSnapshots)
            co_await qCoro(&snapshotGate, &CropGate::opened);
        if (picture.isNull())
            throw PlatformError(QStringLiteral("x11"), 1, QStringLiteral("not shown"));
        co_return CaptureService::Screenshot { QImage(picture), 1 };
    }
};

// A settings store of the test's own with the program's defaults, and the crop memory on it.
struct CropSettings {
    CropSettings() { RecordingOptions::registerDefaults(store); }

    QTemporaryDir dir;
    SettingsStore store { dir.filePath(QStringLiteral("settings.json")) };
    CropMemory crops { store };
};

} // namespace bastovin::setup::testing
