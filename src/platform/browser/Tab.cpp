#include "platform/browser/Tab.h"

#include "platform/browser/BrowserTexts.h"

#include <QRegularExpression>
#include <QUrl>

namespace bastovin::browser {
namespace {

// The host as the URL text writes it. QUrl folds a host to lower case, but the "www." rule is
// case-sensitive, so the host is cut out of the text itself.
QString writtenHost(const QString& url)
{
    const qsizetype start = url.indexOf(QStringLiteral("://"));
    if (start < 0)
        return {};
    QString authority = url.mid(start + 3);
    const qsizetype end = authority.indexOf(QRegularExpression(QStringLiteral("[/?#]")));
    if (end >= 0)
        authority.truncate(end);
    const qsizetype at = authority.lastIndexOf(QLatin1Char('@'));
    if (at >= 0)
        authority.remove(0, at + 1);
    if (authority.startsWith(QLatin1Char('['))) {
        const qsizetype close = authority.indexOf(QLatin1Char(']'));
        return close < 0 ? QString() : authority.mid(1, close - 1);
    }
    const qsizetype colon = authority.indexOf(QLatin1Char(':'));
    if (colon >= 0)
        authority.truncate(colon);
    return QUrl::fromPercentEncoding(authority.toUtf8());
}

} // namespace

QString Tab::host() const
{
    const QUrl parsed(url);
    if (!parsed.isValid() || parsed.host().isEmpty())
        return url;
    QString name = writtenHost(url);
    if (name.isEmpty())
        name = parsed.host();
    if (name.startsWith(QLatin1String("www.")))
        name.remove(0, 4);
    return name;
}

QString Tab::displayTitle() const
{
    if (!title.isEmpty())
        return title;
    const QString h = host();
    return h.isEmpty() ? browserText(BrowserText::Untitled) : h;
}

} // namespace bastovin::browser
