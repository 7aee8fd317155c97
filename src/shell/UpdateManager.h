#pragma once

#include "shell/AppVersion.h"
#include "shell/UpdateChannel.h"
#include "shell/Updater.h"

#include <QObject>
#include <functional>
#include <memory>

namespace bastovin::shell {

// The update checker as the screens see it: a mirror of the checker's state, each field
// following the checker's change signal (and read once at start), plus the chosen channel.
// The toggles write to the checker only; the mirror follows when the checker tells. It is the
// checker's delegate: it names the feed and the channels and notes each finished check.
class UpdateManager : public QObject, public UpdaterDelegate {
    Q_OBJECT
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)
    Q_PROPERTY(bool automaticallyChecksForUpdates READ automaticallyChecksForUpdates NOTIFY
            automaticallyChecksForUpdatesChanged)
    Q_PROPERTY(bool automaticallyDownloadsUpdates READ automaticallyDownloadsUpdates NOTIFY
            automaticallyDownloadsUpdatesChanged)
    Q_PROPERTY(bool allowsAutomaticUpdates READ allowsAutomaticUpdates NOTIFY allowsAutomaticUpdatesChanged)
public:
    struct Environment {
        // The checker, made with this manager as its delegate.
        std::function<std::unique_ptr<Updater>(UpdaterDelegate& delegate)> makeUpdater;
        AppVersion version = AppVersion::current();
    };

    UpdateManager(UpdateChannelPreference preference, Environment environment, QObject* parent = nullptr);
    ~UpdateManager() override;

    bool canCheckForUpdates() const { return canCheckForUpdates_; }
    bool automaticallyChecksForUpdates() const { return automaticallyChecksForUpdates_; }
    bool automaticallyDownloadsUpdates() const { return automaticallyDownloadsUpdates_; }
    bool allowsAutomaticUpdates() const { return allowsAutomaticUpdates_; }
    const std::optional<QDateTime>& lastUpdateCheckDate() const { return lastUpdateCheckDate_; }
    UpdateChannel channel() const { return channel_; }
    QString appVersion() const { return environment_.version.version; }
    QString appBuild() const { return environment_.version.build; }
    Updater& updater() const { return *updater_; }

    // Written to the checker; the mirror follows its change signal.
    void setAutomaticallyChecksForUpdates(bool on);
    void setAutomaticallyDownloadsUpdates(bool on);
    // Another channel is stored and checked in the background at once; the same one does
    // nothing.
    void setChannel(UpdateChannel channel);
    // Asked for by the user.
    void checkForUpdates();

    // ---- UpdaterDelegate ----
    QString feedURLString() const override;
    QSet<QString> allowedChannels() const override;
    void didFinishUpdateCycle(const std::optional<QString>& error) override;

signals:
    void canCheckForUpdatesChanged();
    void automaticallyChecksForUpdatesChanged();
    void automaticallyDownloadsUpdatesChanged();
    void allowsAutomaticUpdatesChanged();
    void lastUpdateCheckDateChanged();
    void channelChanged();

private:
    void bindUpdater();
    void refreshFromUpdater();
    void setLastUpdateCheckDate(const std::optional<QDateTime>& date);
    void mirror(bool& field, bool value, void (UpdateManager::*changed)());

    UpdateChannelPreference preference_;
    Environment environment_;
    bool canCheckForUpdates_ = false;
    bool automaticallyChecksForUpdates_ = false;
    bool automaticallyDownloadsUpdates_ = false;
    bool allowsAutomaticUpdates_ = false;
    std::optional<QDateTime> lastUpdateCheckDate_;
    UpdateChannel channel_ = UpdateChannel::stable;
    std::unique_ptr<Updater> updater_;
};

} // namespace bastovin::shell
