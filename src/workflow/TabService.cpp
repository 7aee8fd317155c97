/*
 * Derives the names shown for browser tabs, builds the errors with fixed texts, and supplies a tab
 * service whose listing and switching fail.
 */
#include "workflow/TabService.h"

#include "workflow/WorkflowTexts.h"

#include <QUrl>

namespace bastovin {

namespace texts = workflow::texts;

QString ITabService::Tab::host() const
{
    const QUrl parsed(url, QUrl::StrictMode);
    const QString h = parsed.isValid() ? parsed.host() : QString();
    // An address without a host, such as about:blank, or a malformed one is returned whole.
    if (h.isEmpty())
        return url;
    return h.startsWith(QLatin1String("www.")) ? h.mid(4) : h;
}

QString ITabService::Tab::displayTitle() const
{
    if (!title.isEmpty())
        return title;
    // Because host() falls back to the URL, the untitled text appears only when title and URL are
    // both empty.
    const QString h = host();
    return h.isEmpty() ? texts::untitledTab : h;
}

ITabService::TabError ITabService::TabError::notAuthorized()
{
    return { Kind::notAuthorized, texts::browserNotAllowed };
}

ITabService::TabError ITabService::TabError::notRunning()
{
    return { Kind::notRunning, texts::browserNotRunning };
}

QCoro::Task<QList<ITabService::ChromeWindow>> UnavailableTabService::windows(const QString&)
{
    throw TabError::failed(texts::browserTabsUnavailable);
    // Never reached, but it makes this a coroutine, so the error arrives when the task is awaited.
    co_return {};
}

QCoro::Task<> UnavailableTabService::switchTab(const QString&, qint64, const Tab&)
{
    throw TabError::failed(texts::browserTabsUnavailable);
    co_return;
}

} // namespace bastovin
