#pragma once

#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

namespace bastovin::shell {

// What an update checker asks of the program while it works.
class UpdaterDelegate {
public:
    virtual ~UpdaterDelegate() = default;
    // Where the feed is; empty when this build has none.
    virtual QString feedURLString() const = 0;
    // The channels whose items are offered besides the ones without a channel.
    virtual QSet<QString> allowedChannels() const = 0;
    // A check ended, with the error's text when it failed.
    virtual void didFinishUpdateCycle(const std::optional<QString>& error) = 0;
};

// An update checker. Every property tells its change only when it really changed.
class Updater : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)
    Q_PROPERTY(bool automaticallyChecksForUpdates READ automaticallyChecksForUpdates WRITE
            setAutomaticallyChecksForUpdates NOTIFY automaticallyChecksForUpdatesChanged)
    Q_PROPERTY(bool automaticallyDownloadsUpdates READ automaticallyDownloadsUpdates WRITE
            setAutomaticallyDownloadsUpdates NOTIFY automaticallyDownloadsUpdatesChanged)
    Q_PROPERTY(bool allowsAutomaticUpdates READ allowsAutomaticUpdates NOTIFY allowsAutomaticUpdatesChanged)
public:
    using QObject::QObject;

    virtual bool canCheckForUpdates() const = 0;
    virtual bool automaticallyChecksForUpdates() const = 0;
    virtual void setAutomaticallyChecksForUpdates(bool on) = 0;
    virtual bool automaticallyDownloadsUpdates() const = 0;
    virtual void setAutomaticallyDownloadsUpdates(bool on) = 0;
    virtual bool allowsAutomaticUpdates() const = 0;
    // None before the first check ever finished.
    virtual std::optional<QDateTime> lastUpdateCheckDate() const = 0;

    virtual void start() = 0;
    // Asked for by the user: the answer is shown, whatever it is.
    virtual void checkForUpdates() = 0;
    // Quiet: only a found update is told.
    virtual void checkForUpdatesInBackground() = 0;

signals:
    void canCheckForUpdatesChanged();
    void automaticallyChecksForUpdatesChanged();
    void automaticallyDownloadsUpdatesChanged();
    void allowsAutomaticUpdatesChanged();
    void lastUpdateCheckDateChanged();
};

} // namespace bastovin::shell
