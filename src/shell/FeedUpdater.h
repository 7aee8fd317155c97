#pragma once

#include "shell/AppcastFeed.h"
#include "shell/Updater.h"

#include <QNetworkAccessManager>
#include <QPointer>
#include <chrono>
#include <memory>
#include <qcoro/qcorotask.h>

namespace bastovin {
class IClock;
class SettingsStore;
} // namespace bastovin

namespace bastovin::shell {

// The update checker of this system: it reads the feed over HTTPS, picks the newest release of
// the allowed channels above the running version and offers its download page. It downloads
// and installs nothing (the package manager does that), so automatic updates are never
// allowed. Whether to check once a day on its own ("com.bastovin.app.updates.automaticChecks",
// off unless the user turns it on) and when a check last finished are kept in the settings.
class FeedUpdater : public Updater {
    Q_OBJECT
public:
    // What a check found.
    struct Outcome {
        enum class Kind { upToDate, available, failed } kind = Kind::upToDate;
        std::optional<FeedItem> update;
        QString error;
    };
    // Tells the user what a check found: every outcome of a check the user asked for, only
    // a found update of a background check.
    using Presenter = std::function<void(const Outcome& outcome, const QString& runningVersion)>;

    FeedUpdater(SettingsStore& store, UpdaterDelegate& delegate, QString runningVersion,
        Presenter presenter = messageBoxPresenter(), std::shared_ptr<IClock> clock = {}, QObject* parent = nullptr);
    ~FeedUpdater() override;

    // A dialog that offers to open the download page.
    static Presenter messageBoxPresenter();

    // How long a check may take before it fails (30 s unless set).
    void setTransferTimeout(std::chrono::milliseconds timeout) { transferTimeout_ = timeout; }

    bool canCheckForUpdates() const override;
    bool automaticallyChecksForUpdates() const override;
    void setAutomaticallyChecksForUpdates(bool on) override;
    bool automaticallyDownloadsUpdates() const override { return false; }
    void setAutomaticallyDownloadsUpdates(bool) override { }
    bool allowsAutomaticUpdates() const override { return false; }
    std::optional<QDateTime> lastUpdateCheckDate() const override;

    void start() override;
    void checkForUpdates() override;
    void checkForUpdatesInBackground() override;

    // The whole cycle: fetch, read, choose, record the date, tell the delegate. What the
    // presenter is shown, for the tests.
    QCoro::Task<Outcome> check(bool userInitiated);

private:
    // The tests' seam: their feed server is plain http on this computer.
    friend struct FeedUpdaterTestAccess;

    QCoro::Task<> automaticChecks(int generation);
    void setInFlight(bool inFlight);

    SettingsStore& store_;
    UpdaterDelegate& delegate_;
    QString runningVersion_;
    Presenter presenter_;
    std::shared_ptr<IClock> clock_;
    std::shared_ptr<QNetworkAccessManager> network_;
    // Which feed addresses are fetched.
    std::function<bool(const QUrl&)> trustsFeed_ = isTrustedUpdateUrl;
    std::chrono::milliseconds transferTimeout_ = std::chrono::seconds(30);
    bool started_ = false;
    bool inFlight_ = false;
    // Each start of the automatic loop; an older loop sees a newer number and ends.
    int loopGeneration_ = 0;
};

} // namespace bastovin::shell
