#pragma once

#include "model/Geometry.h"

#include <QHash>
#include <QList>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stdexcept>

namespace bastovin {

// What the recorder asks of a Chrome-family browser: its windows with their tabs, making a tab
// the active one, and the stacking order of the desktop's windows (to tell which browser window
// is the captured one). Every call runs off the main thread and resumes there.
class ITabService {
public:
    // One tab, as the browser reports it.
    struct Tab {
        QString id; // "<window id>-<index>"
        qint64 index = 0; // position in its window, from 1
        QString title;
        QString url;
        bool isActive = false;
        // The browser's own handle of the tab, where it has one; what a switch addresses.
        QString targetId;

        // The URL's host without a leading lower-case "www.", or the URL itself.
        QString host() const;
        // The title, else the host, else "Untitled".
        QString displayTitle() const;
        // The key of the tab's preview picture.
        QString previewKey() const { return url + QLatin1Char('|') + title; }

        friend bool operator==(const Tab&, const Tab&) = default;
    };

    // One browser window with its tabs in the browser's order.
    struct ChromeWindow {
        qint64 chromeID = 0; // the browser's id of the window, not the X window
        QString activeTitle;
        QList<Tab> tabs;
        // The window's frame on the desktop when the browser tells it.
        std::optional<RectD> bounds;

        friend bool operator==(const ChromeWindow&, const ChromeWindow&) = default;
    };

    // Why a call failed; what() is the text the tab step shows.
    class TabError : public std::runtime_error {
    public:
        enum class Kind { failed, notAuthorized, notRunning };

        static TabError failed(const QString& message) { return { Kind::failed, message }; }
        static TabError notAuthorized();
        static TabError notRunning();

        Kind kind() const { return kind_; }
        const QString& description() const { return description_; }

    private:
        TabError(Kind kind, const QString& description)
            : std::runtime_error(description.toStdString())
            , kind_(kind)
            , description_(description)
        {
        }
        Kind kind_;
        QString description_;
    };

    virtual ~ITabService() = default;

    // The browser's windows and tabs, for the browser with this application id. Throws TabError.
    virtual QCoro::Task<QList<ChromeWindow>> windows(const QString& bundleID) = 0;
    // Makes `tab` the active tab of the browser window `windowID`. Throws TabError.
    virtual QCoro::Task<> switchTab(const QString& bundleID, qint64 windowID, const Tab& tab) = 0;
    // Front-to-back position of every shown window of the desktop, by X window id.
    virtual QHash<quint32, int> windowOrder() = 0;
};

// The tab service until the browser's debugging link is in place: every listing and switch
// fails with a plain "can't be listed" text, and no order is known.
class UnavailableTabService final : public ITabService {
public:
    QCoro::Task<QList<ChromeWindow>> windows(const QString& bundleID) override;
    QCoro::Task<> switchTab(const QString& bundleID, qint64 windowID, const Tab& tab) override;
    QHash<quint32, int> windowOrder() override { return {}; }
};

} // namespace bastovin
