#pragma once

#include "platform/browser/ChromeWindow.h"
#include "platform/browser/Tab.h"
#include "platform/browser/TabError.h"

#include <QHash>
#include <QString>
#include <qcoro/qcorotask.h>
#include <vector>

namespace bastovin::browser {

// What the recorder asks of the browsers: their windows and tabs, a tab switch, and the
// stacking order that tells which browser window a chosen window is. The operations that talk
// to a browser run one at a time in the order they were asked for, never on the caller's
// thread; their tasks resume on the caller's thread and throw TabError.
class ITabService {
public:
    virtual ~ITabService() = default;

    // The windows and tabs of the running browser with this application id.
    virtual QCoro::Task<std::vector<ChromeWindow>> windows(QString applicationId) = 0;

    // Makes a tab the active tab of its window: the tab's `targetId` when it has one, else the
    // tab at `tabIndex` of window `windowId` in the last listing.
    virtual QCoro::Task<> switchTab(QString applicationId, qint64 windowId, qint64 tabIndex, QString targetId)
        = 0;

    // The on-screen windows front to back: X client window id -> position from 0. Empty when
    // the X server cannot be asked. Read off the caller's thread.
    virtual QCoro::Task<QHash<quint32, int>> windowOrder() = 0;
};

} // namespace bastovin::browser
