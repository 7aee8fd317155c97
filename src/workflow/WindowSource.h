#pragma once

#include "engine/CaptureService.h"
#include "model/CaptureWindow.h"

#include <QImage>
#include <qcoro/qcorotask.h>
#include <vector>

namespace bastovin {

// The desktop's capturable windows and their pictures, outside a recording. Every call runs off
// the main thread and resumes there.
class IWindowSource {
public:
    virtual ~IWindowSource() = default;

    // The windows that can be recorded, sorted. Throws PlatformError; its code is
    // PlatformError::kCaptureDeclined when this session cannot capture windows.
    virtual QCoro::Task<std::vector<CaptureWindow>> listWindows() = 0;
    // A picture of the window `width` pixels wide. Throws when there is none to take (a
    // minimised or closed window).
    virtual QCoro::Task<QImage> thumbnail(const CaptureWindow& window, int width) = 0;
    // The window's picture at full size and its pixels per point. Throws like thumbnail.
    virtual QCoro::Task<CaptureService::Screenshot> snapshot(const CaptureWindow& window) = 0;
};

} // namespace bastovin
