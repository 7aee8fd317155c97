/*
 * Fetches the update feed, picks a newer release and reports the result to the delegate and, when
 * it concerns the user, to the presenter. Requests by hand, background requests and the daily loop
 * all run through check(), and inFlight_ lets one fetch run at a time. The finishing time is kept
 * in the settings store, where the loop reads it to work out its next wait. Coroutines here can
 * outlive the updater, so after a wait they test a QPointer before touching members.
 */
#include "shell/FeedUpdater.h"

#include "model/SettingsKeys.h"
#include "model/SettingsStore.h"
#include "shell/SettingsTexts.h"
#include "shell/ShellLog.h"
#include "ui/PlainText.h"
#include "workflow/Clock.h"
#include "workflow/Detach.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QNetworkReply>
#include <QPushButton>
#include <qcoro/qcoronetworkreply.h>

namespace bastovin::shell {

namespace texts = settingstexts;

namespace {

// A feed is a few kilobytes; anything far larger is not one.
constexpr qint64 feedSizeLimit = 1024 * 1024;
constexpr auto checkInterval = std::chrono::hours(24);

// Built outside the coroutine that awaits the reply.
void limitSize(QNetworkReply* reply)
{
    // Counts the bytes that arrived, not the announced total: 1048576 pass, one more aborts. The
    // abort ends the reply with an error, so check() resumes and reports a failure.
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > feedSizeLimit)
            reply->abort();
    });
}

} // namespace

FeedUpdater::FeedUpdater(SettingsStore& store, UpdaterDelegate& delegate, QString runningVersion,
    Presenter presenter, std::shared_ptr<IClock> clock, QObject* parent)
    : Updater(parent)
    , store_(store)
    , delegate_(delegate)
    , runningVersion_(std::move(runningVersion))
    , presenter_(std::move(presenter))
    , clock_(clock ? std::move(clock) : std::make_shared<SteadyClock>())
    , network_(std::make_shared<QNetworkAccessManager>())
{
    // The signals follow the store, so a change written there by other code is announced too, and
    // the setters here need not emit.
    connect(&store_, &SettingsStore::changed, this, [this](const QString& key) {
        if (key == keys::automaticUpdateChecks)
            emit automaticallyChecksForUpdatesChanged();
        else if (key == keys::lastUpdateCheck)
            emit lastUpdateCheckDateChanged();
    });
}

FeedUpdater::~FeedUpdater() = default;

FeedUpdater::Presenter FeedUpdater::messageBoxPresenter()
{
    return [](const Outcome& outcome, const QString& running) {
        auto* box = new QMessageBox;
        box->setAttribute(Qt::WA_DeleteOnClose);
        switch (outcome.kind) {
        case Outcome::Kind::upToDate:
            box->setIcon(QMessageBox::Information);
            box->setText(texts::upToDateTitle);
            box->setInformativeText(texts::upToDateText(running));
            box->addButton(QMessageBox::Ok);
            break;
        case Outcome::Kind::available: {
            box->setIcon(QMessageBox::Information);
            box->setText(texts::updateAvailableTitle);
            box->setInformativeText(texts::updateAvailableText(outcome.update->displayVersion, running));
            // The update is present here because check() sets this kind only when it has one. The
            // address is copied, as the button is clicked after the presenter has returned and the
            // outcome may be gone.
            const QUrl page = outcome.update->page;
            // A page that is not https (or on this computer) is not offered.
            if (isTrustedUpdateUrl(page)) {
                QPushButton* open = box->addButton(texts::openDownloadPage, QMessageBox::AcceptRole);
                QObject::connect(open, &QPushButton::clicked, box, [page] { QDesktopServices::openUrl(page); });
            }
            box->addButton(QMessageBox::Close);
            break;
        }
        case Outcome::Kind::failed:
            box->setIcon(QMessageBox::Warning);
            box->setText(texts::checkFailedTitle);
            box->setInformativeText(outcome.error);
            box->addButton(QMessageBox::Ok);
            break;
        }
        // The version and the error come from the feed's server.
        ui::usePlainTexts(*box);
        box->setModal(false);
        box->show();
    };
}

bool FeedUpdater::canCheckForUpdates() const
{
    return !inFlight_ && trustsFeed_(QUrl(delegate_.feedURLString(), QUrl::StrictMode));
}

bool FeedUpdater::automaticallyChecksForUpdates() const
{
    return store_.storedValue(keys::automaticUpdateChecks).toBool(false);
}

void FeedUpdater::setAutomaticallyChecksForUpdates(bool on)
{
    // Setting the same value again must not start a second loop or end the running one.
    if (on == automaticallyChecksForUpdates())
        return;
    store_.set(keys::automaticUpdateChecks, on);
    // Before start() the choice is only stored, and start() reads it. Each switch raises the
    // number: loop 1 is running, off makes it 2, on makes it 3 and starts loop 3; when loop 1
    // wakes it sees 3 and ends.
    if (on && started_)
        detach(automaticChecks(++loopGeneration_));
    else
        ++loopGeneration_;
}

std::optional<QDateTime> FeedUpdater::lastUpdateCheckDate() const
{
    // The format must match the one check() writes. Text that does not parse counts as no earlier
    // check, which makes the daily loop check at once.
    const QDateTime date = QDateTime::fromString(store_.stringValue(keys::lastUpdateCheck), Qt::ISODateWithMs);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

void FeedUpdater::start()
{
    if (started_)
        return;
    started_ = true;
    if (automaticallyChecksForUpdates())
        detach(automaticChecks(++loopGeneration_));
}

void FeedUpdater::checkForUpdates()
{
    // A request during a running check is dropped here without telling the user. The lambda
    // captures nothing and takes the updater as a parameter, because parameters are copied into
    // the coroutine's frame while the lambda itself is gone after this statement.
    if (canCheckForUpdates())
        detach([](FeedUpdater* self) -> QCoro::Task<> { co_await self->check(true); }(this));
}

void FeedUpdater::checkForUpdatesInBackground()
{
    if (canCheckForUpdates())
        detach([](FeedUpdater* self) -> QCoro::Task<> { co_await self->check(false); }(this));
}

void FeedUpdater::setInFlight(bool inFlight)
{
    if (inFlight_ == inFlight)
        return;
    inFlight_ = inFlight;
    emit canCheckForUpdatesChanged();
}

QCoro::Task<FeedUpdater::Outcome> FeedUpdater::check(bool userInitiated)
{
    Outcome outcome;
    const QUrl feed(delegate_.feedURLString(), QUrl::StrictMode);
    // Tested again because check() can be called directly. A refusal stores no date and tells
    // neither the delegate nor the presenter.
    if (inFlight_ || !trustsFeed_(feed)) {
        outcome.kind = Outcome::Kind::failed;
        outcome.error = texts::checkingUnavailable;
        co_return outcome;
    }
    QPointer<FeedUpdater> self(this);
    // Set before the first wait, so that a second call arriving during the fetch is refused.
    setInFlight(true);

    QNetworkRequest request(feed);
    request.setTransferTimeout(int(transferTimeout_.count()));
    // Never from https to http on a redirect.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // The manager and the reply stay with this cycle, so an updater destroyed meanwhile leaves
    // them whole until the request ends.
    std::shared_ptr<QNetworkAccessManager> network = network_;
    std::unique_ptr<QNetworkReply> reply(network->get(request));
    // The manager is the reply's parent by default; without a parent the reply belongs to the
    // unique_ptr alone. It is declared after the manager's pointer and so is destroyed first.
    reply->setParent(nullptr);
    limitSize(reply.get());
    co_await reply.get();
    // The updater may have been destroyed during the wait, so no member may be used before this
    // test.
    if (!self)
        co_return outcome;

    // Asked after the fetch, so a channel change made meanwhile already counts.
    const QSet<QString> allowed = delegate_.allowedChannels();
    if (reply->error() != QNetworkReply::NoError) {
        outcome.kind = Outcome::Kind::failed;
        outcome.error = reply->errorString();
    } else if (const auto items = parseFeed(reply->readAll())) {
        outcome.update = newestUpdate(*items, runningVersion_, allowed);
        outcome.kind = outcome.update ? Outcome::Kind::available : Outcome::Kind::upToDate;
    } else {
        outcome.kind = Outcome::Kind::failed;
        outcome.error = texts::feedUnreadable;
    }
    if (outcome.kind == Outcome::Kind::failed)
        qCInfo(shellLog) << "update check failed:" << outcome.error;

    // Stored for failed checks too. Otherwise the daily loop would find no recent date after a
    // failure and try again without a pause.
    store_.set(keys::lastUpdateCheck, QDateTime::currentDateTime().toString(Qt::ISODateWithMs));
    // Cleared before the delegate and the presenter run, so they already see that a new check is
    // possible.
    setInFlight(false);
    delegate_.didFinishUpdateCycle(
        outcome.kind == Outcome::Kind::failed ? std::optional<QString>(outcome.error) : std::nullopt);
    // A background check that fails or finds nothing stays silent here; the delegate has been told
    // either way.
    if (presenter_ && (userInitiated || outcome.kind == Outcome::Kind::available))
        presenter_(outcome, runningVersion_);
    co_return Outcome(outcome);
}

QCoro::Task<> FeedUpdater::automaticChecks(int generation)
{
    QPointer<FeedUpdater> self(this);
    // An own copy keeps the clock alive while this loop sleeps, even when the updater is
    // destroyed.
    std::shared_ptr<IClock> clock = clock_;
    while (self && generation == loopGeneration_) {
        // Due a day after the last check (at once when there was none or the clock went back).
        std::chrono::milliseconds wait(0);
        if (const auto last = lastUpdateCheckDate()) {
            const qint64 since = last->msecsTo(QDateTime::currentDateTime());
            const qint64 interval = std::chrono::duration_cast<std::chrono::milliseconds>(checkInterval).count();
            // With a check 20 hours ago, since is 72000000 ms and interval 86400000 ms, so the
            // loop waits 14400000 ms, 4 hours. After 24 hours or more the wait stays 0.
            if (since >= 0 && since < interval)
                wait = std::chrono::milliseconds(interval - since);
        }
        co_await clock->sleep(wait);
        // The switch may have been turned off, or the updater destroyed, during the sleep.
        if (!self || generation != loopGeneration_)
            co_return;
        // When a check is running or the feed address is refused, the loop looks again in a
        // minute. The date is read anew then, so a check that finished meanwhile puts the next one
        // off by about a day.
        if (canCheckForUpdates())
            co_await check(false);
        else
            co_await clock->sleep(std::chrono::minutes(1));
    }
}

} // namespace bastovin::shell
