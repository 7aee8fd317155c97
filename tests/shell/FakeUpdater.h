/*
 * Replaces the update checker in tests by splitting requests from results. Calls that start a
 * check or ask for automatic checks are just counted or logged, and nothing follows from them by
 * itself. The test then plays the checker's part through separate setters, which change the stored
 * state and emit the matching signal, and through a finished cycle, which also reaches the
 * delegate.
 */
#pragma once

// An update checker that notes what it is asked and changes its state only when the test says.

#include "shell/Updater.h"

namespace bastovin::test {

class FakeUpdater : public shell::Updater {
public:
    explicit FakeUpdater(shell::UpdaterDelegate& delegate)
        : delegate_(delegate)
    {
    }

    int starts = 0;
    int userChecks = 0;
    int backgroundChecks = 0;
    QList<bool> automaticChecksAsked;

    bool canCheckForUpdates() const override { return canCheck_; }
    bool automaticallyChecksForUpdates() const override { return automaticChecks_; }
    // The request is logged without being applied: the getter keeps its old value until the test
    // calls setAutomaticChecks.
    void setAutomaticallyChecksForUpdates(bool on) override { automaticChecksAsked.append(on); }
    bool automaticallyDownloadsUpdates() const override { return automaticDownloads_; }
    void setAutomaticallyDownloadsUpdates(bool) override { }
    bool allowsAutomaticUpdates() const override { return allows_; }
    std::optional<QDateTime> lastUpdateCheckDate() const override { return last_; }
    void start() override { ++starts; }
    void checkForUpdates() override { ++userChecks; }
    void checkForUpdatesInBackground() override { ++backgroundChecks; }

    // As the real checker would tell them.
    void setCanCheck(bool on) { change(canCheck_, on, &Updater::canCheckForUpdatesChanged); }
    void setAutomaticChecks(bool on) { change(automaticChecks_, on, &Updater::automaticallyChecksForUpdatesChanged); }
    void setAllows(bool on) { change(allows_, on, &Updater::allowsAutomaticUpdatesChanged); }
    // The date is stored before the signal, so a slot reading it sees the new one. The delegate
    // hears last, with no error.
    void finishCycle(const QDateTime& when)
    {
        last_ = when;
        emit lastUpdateCheckDateChanged();
        delegate_.didFinishUpdateCycle(std::nullopt);
    }
    shell::UpdaterDelegate& delegate() { return delegate_; }

private:
    void change(bool& field, bool value, void (Updater::*signal)())
    {
        if (field == value)
            return;
        field = value;
        emit(this->*signal)();
    }

    shell::UpdaterDelegate& delegate_;
    bool canCheck_ = true;
    bool automaticChecks_ = false;
    bool automaticDownloads_ = false;
    bool allows_ = false;
    std::optional<QDateTime> last_;
};

} // namespace bastovin::test
