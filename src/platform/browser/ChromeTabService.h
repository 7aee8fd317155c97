#pragma once

#include "platform/browser/BrowserLocator.h"
#include "platform/browser/ITabService.h"

#include <memory>

namespace bastovin::browser {

// The program's link to the tabs of a Chromium-family browser, through the browser's debugging
// endpoint on 127.0.0.1: the page listing, one control connection for the window of each page,
// and tab activation. Nothing is ever run inside a page, and no title or URL is logged.
//
// The application id is only a key into the fixed family table; any other id is "not
// running". No browser process of the family: notRunning. A process that offers no endpoint,
// or whose endpoint does not let us in: notAuthorized. Every call has one second to connect
// and three seconds in all; then "The browser didn't answer in time.".
//
// Calls run one at a time, in the order asked, on one queue for the whole program. Besides
// that queue the only state is the place of every tab seen (see TabOrder), per browser run.
class ChromeTabService : public ITabService {
public:
    explicit ChromeTabService(BrowserLocator locator = BrowserLocator());

    QCoro::Task<std::vector<ChromeWindow>> windows(QString applicationId) override;
    QCoro::Task<> switchTab(
        QString applicationId, qint64 windowId, qint64 tabIndex, QString targetId) override;
    QCoro::Task<QHash<quint32, int>> windowOrder() override;

    // Reads the listing's record text (TabRecords.h).
    static std::vector<ChromeWindow> parse(const QString& output);

    static constexpr int kCallMs = 3000;

private:
    std::shared_ptr<const BrowserLocator> locator_;
};

} // namespace bastovin::browser
