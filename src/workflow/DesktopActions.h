#pragma once

#include "model/CaptureWindow.h"

#include <QString>
#include <qcoro/qcorotask.h>

namespace bastovin {

// What the recorder asks of the desktop around a recording. The desktop layers implement
// them; tests hand in fakes that keep a call log.

// Brings a window forward, switching to its workspace first (a window on another workspace has
// no pictures to capture).
class IWindowActivator {
public:
    virtual ~IWindowActivator() = default;
    virtual void activate(const CaptureWindow& window) = 0;
};

// The saved-recording notification.
class INotifier {
public:
    virtual ~INotifier() = default;
    // Whether notifications can be shown at all (a notification service is there).
    virtual QCoro::Task<bool> isAllowed() = 0;
    // Shows one notification for the file at `path`; a click on it opens that file.
    virtual void notifyRecordingSaved(const QString& title, const QString& body, const QString& path) = 0;
};

// Puts a finished file on the clipboard, as a file manager's copy does.
class IClipboard {
public:
    virtual ~IClipboard() = default;
    virtual void copyFile(const QString& path) = 0;
};

} // namespace bastovin
