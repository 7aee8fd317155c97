#include "platform/browser/TabRecords.h"

#include <QRegularExpression>
#include <algorithm>
#include <optional>

namespace bastovin::browser {
namespace {

// An optional sign and ASCII digits, within the range of a signed 64-bit integer.
std::optional<qint64> decimal(const QString& field)
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[+-]?[0-9]+")));
    if (!pattern.match(field).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 value = field.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

struct Builder {
    qint64 id = 0;
    qint64 active = 0;
    QString title;
    QRect bounds;
    std::vector<Tab> tabs;
};

QRect boundsFrom(const QStringList& fields)
{
    if (fields.size() < 8)
        return {};
    const auto left = decimal(fields[4]);
    const auto top = decimal(fields[5]);
    const auto width = decimal(fields[6]);
    const auto height = decimal(fields[7]);
    constexpr qint64 limit = 1 << 20;
    auto fits = [](const std::optional<qint64>& v, qint64 low) { return v && *v >= low && *v <= limit; };
    if (!fits(left, -limit) || !fits(top, -limit) || !fits(width, 1) || !fits(height, 1))
        return {};
    return QRect(int(*left), int(*top), int(*width), int(*height));
}

} // namespace

QString withoutControlCharacters(const QString& text)
{
    QString clean = text;
    for (QChar& c : clean)
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    return clean;
}

bool isValidTargetId(const QString& targetId)
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_-]{1,128}")));
    return pattern.match(targetId).hasMatch();
}

QString buildTabRecords(const std::vector<ListedWindow>& windows)
{
    QString out;
    auto field = [&out](const QString& value) {
        out += kFieldSeparator;
        out += value;
    };
    for (const ListedWindow& window : windows) {
        const QString id = QString::number(window.windowId);
        const bool hasActive = window.activeTab >= 0 && window.activeTab < qsizetype(window.tabs.size());
        out += QLatin1Char('W');
        field(id);
        field(QString::number(hasActive ? window.activeTab + 1 : 0));
        field(hasActive ? withoutControlCharacters(window.tabs[size_t(window.activeTab)].title) : QString());
        if (window.bounds.isValid()) {
            field(QString::number(window.bounds.x()));
            field(QString::number(window.bounds.y()));
            field(QString::number(window.bounds.width()));
            field(QString::number(window.bounds.height()));
        }
        out += kRecordSeparator;
        for (size_t i = 0; i < window.tabs.size(); ++i) {
            const ListedTab& tab = window.tabs[i];
            out += QLatin1Char('T');
            field(id);
            field(QString::number(i + 1));
            field(withoutControlCharacters(tab.title));
            field(withoutControlCharacters(tab.url));
            if (isValidTargetId(tab.targetId))
                field(tab.targetId);
            out += kRecordSeparator;
        }
    }
    return out;
}

std::vector<ChromeWindow> parseTabRecords(const QString& output)
{
    std::vector<Builder> builders;
    for (const QString& record : output.split(kRecordSeparator, Qt::SkipEmptyParts)) {
        const QStringList fields = record.split(kFieldSeparator, Qt::KeepEmptyParts);
        if (fields[0] == QLatin1String("W") && fields.size() >= 4) {
            const auto id = decimal(fields[1]);
            const auto active = decimal(fields[2]);
            if (!id || !active)
                continue;
            builders.push_back({ *id, *active, fields[3], boundsFrom(fields), {} });
        } else if (fields[0] == QLatin1String("T") && fields.size() >= 5) {
            const auto windowId = decimal(fields[1]);
            const auto position = decimal(fields[2]);
            if (!windowId || !position)
                continue;
            // The latest window with that id takes the tab.
            auto owner = std::find_if(
                builders.rbegin(), builders.rend(), [&](const Builder& b) { return b.id == *windowId; });
            if (owner == builders.rend())
                continue;
            Tab tab;
            tab.id = QString::number(*windowId) + QLatin1Char('-') + QString::number(*position);
            tab.index = *position;
            tab.title = fields[3];
            tab.url = fields[4];
            tab.isActive = *position == owner->active;
            if (fields.size() >= 6 && isValidTargetId(fields[5]))
                tab.targetId = fields[5];
            owner->tabs.push_back(std::move(tab));
        }
    }
    std::vector<ChromeWindow> windows;
    windows.reserve(builders.size());
    for (Builder& b : builders)
        windows.push_back({ b.id, std::move(b.title), std::move(b.tabs), b.bounds });
    return windows;
}

} // namespace bastovin::browser
