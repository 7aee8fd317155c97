/*
 * Stands between an updater and its observers: it keeps copies of the updater's values and signals
 * only real changes. Values flow one way, from the updater through queued signals into the copies;
 * the setters for automatic checks and downloads pass the wish on and leave the copy alone until
 * the updater reports it.
 */
#include "shell/UpdateManager.h"

#include "shell/ShellLog.h"

namespace bastovin::shell {

UpdateManager::UpdateManager(UpdateChannelPreference preference, Environment environment, QObject* parent)
    : QObject(parent)
    , preference_(preference)
    , environment_(std::move(environment))
{
    // The order counts. The channel is loaded before the updater receives this object, and the
    // signals are bound before start() so that changes made during it are not missed. Their queued
    // delivery comes later, while the refresh fills the copies now; a late signal with an equal
    // value is then dropped by mirror.
    channel_ = preference_.channel();
    updater_ = environment_.makeUpdater(*this);
    bindUpdater();
    updater_->start();
    refreshFromUpdater();
}

UpdateManager::~UpdateManager() = default;

// The field is written before the signal, so a slot that reads the getter sees the new value.
void UpdateManager::mirror(bool& field, bool value, void (UpdateManager::*changed)())
{
    if (field == value)
        return;
    field = value;
    emit(this->*changed)();
}

// Each slot reads the updater when it is delivered, not when the signal was sent. If a flag goes
// on and off again before the event loop runs, both deliveries read off and nothing is emitted.
void UpdateManager::bindUpdater()
{
    Updater* updater = updater_.get();
    // Delivered after the checker's own work, in the order the changes came.
    connect(updater, &Updater::canCheckForUpdatesChanged, this, [this, updater] {
        mirror(canCheckForUpdates_, updater->canCheckForUpdates(), &UpdateManager::canCheckForUpdatesChanged);
        setLastUpdateCheckDate(updater->lastUpdateCheckDate());
    }, Qt::QueuedConnection);
    connect(updater, &Updater::automaticallyChecksForUpdatesChanged, this, [this, updater] {
        mirror(automaticallyChecksForUpdates_, updater->automaticallyChecksForUpdates(),
            &UpdateManager::automaticallyChecksForUpdatesChanged);
    }, Qt::QueuedConnection);
    connect(updater, &Updater::automaticallyDownloadsUpdatesChanged, this, [this, updater] {
        mirror(automaticallyDownloadsUpdates_, updater->automaticallyDownloadsUpdates(),
            &UpdateManager::automaticallyDownloadsUpdatesChanged);
    }, Qt::QueuedConnection);
    connect(updater, &Updater::allowsAutomaticUpdatesChanged, this, [this, updater] {
        mirror(allowsAutomaticUpdates_, updater->allowsAutomaticUpdates(), &UpdateManager::allowsAutomaticUpdatesChanged);
    }, Qt::QueuedConnection);
    connect(updater, &Updater::lastUpdateCheckDateChanged, this,
        [this, updater] { setLastUpdateCheckDate(updater->lastUpdateCheckDate()); }, Qt::QueuedConnection);
}

void UpdateManager::refreshFromUpdater()
{
    mirror(canCheckForUpdates_, updater_->canCheckForUpdates(), &UpdateManager::canCheckForUpdatesChanged);
    mirror(automaticallyChecksForUpdates_, updater_->automaticallyChecksForUpdates(),
        &UpdateManager::automaticallyChecksForUpdatesChanged);
    mirror(automaticallyDownloadsUpdates_, updater_->automaticallyDownloadsUpdates(),
        &UpdateManager::automaticallyDownloadsUpdatesChanged);
    mirror(allowsAutomaticUpdates_, updater_->allowsAutomaticUpdates(), &UpdateManager::allowsAutomaticUpdatesChanged);
    setLastUpdateCheckDate(updater_->lastUpdateCheckDate());
}

// Two empty dates are equal, so an updater that has never checked causes no signal.
void UpdateManager::setLastUpdateCheckDate(const std::optional<QDateTime>& date)
{
    if (lastUpdateCheckDate_ == date)
        return;
    lastUpdateCheckDate_ = date;
    emit lastUpdateCheckDateChanged();
}

void UpdateManager::setAutomaticallyChecksForUpdates(bool on)
{
    updater_->setAutomaticallyChecksForUpdates(on);
}

void UpdateManager::setAutomaticallyDownloadsUpdates(bool on)
{
    updater_->setAutomaticallyDownloadsUpdates(on);
}

// The preference is stored before the check begins, because allowedChannels() reads it from there:
// going from stable to beta, the check already finds {"beta"}. Choosing the current channel again
// starts no check.
void UpdateManager::setChannel(UpdateChannel channel)
{
    if (channel == channel_)
        return;
    preference_.setChannel(channel);
    channel_ = channel;
    emit channelChanged();
    updater_->checkForUpdatesInBackground();
}

void UpdateManager::checkForUpdates()
{
    updater_->checkForUpdates();
}

QString UpdateManager::feedURLString() const
{
    return preference_.feedURL();
}

QSet<QString> UpdateManager::allowedChannels() const
{
    return preference_.allowedChannels();
}

// The date is read again whether the cycle failed or not; an error is only logged.
void UpdateManager::didFinishUpdateCycle(const std::optional<QString>& error)
{
    if (error)
        qCInfo(shellLog) << "update cycle ended with:" << *error;
    setLastUpdateCheckDate(updater_->lastUpdateCheckDate());
}

} // namespace bastovin::shell
