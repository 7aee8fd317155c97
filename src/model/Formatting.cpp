/*
 * Turns durations and byte counts into short display text, working in integers once the input has
 * been bounded. Durations are rounded down to whole seconds, while byte counts are rounded to the
 * nearest step of their unit.
 */
#include "model/Formatting.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace bastovin {

QString formatDuration(double seconds)
{
    // Far beyond any recording, yet small enough that every step below stays exact.
    constexpr double largest = 1e15;
    // The negated test also catches NaN, which must not reach the integer conversion.
    if (!(seconds > 0))
        seconds = 0;
    const qint64 total = qint64(std::floor(std::min(seconds, largest)));
    const qint64 hours = total / 3600;
    const qint64 minutes = (total % 3600) / 60;
    const qint64 secs = total % 60;
    if (total < 3600)
        return QStringLiteral("%1:%2")
            .arg(minutes, 2, 10, QLatin1Char('0'))
            .arg(secs, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2:%3")
        .arg(hours)
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(secs, 2, 10, QLatin1Char('0'));
}

QString formatByteCount(qint64 bytes)
{
    if (bytes == 0)
        return QStringLiteral("Zero KB");
    const bool negative = bytes < 0;
    // Negating as unsigned keeps the smallest qint64 valid, as its magnitude does not fit in a
    // qint64.
    const quint64 n = negative ? quint64(0) - quint64(bytes) : quint64(bytes);
    const QString sign = negative ? QStringLiteral("-") : QString();
    if (n == 1)
        return sign + QStringLiteral("1 byte");
    if (n < 1000)
        return sign + QStringLiteral("%1 bytes").arg(n);

    static constexpr std::array<const char*, 7> units { "bytes", "KB", "MB", "GB", "TB", "PB", "EB" };
    int unit = 0;
    for (quint64 rest = n; rest >= 1000 && unit < 6; rest /= 1000)
        ++unit;

    // Round n / 1000^unit to the unit's decimals, halves to even, in integers.
    quint64 scaled = 0;
    int decimals = 0;
    // Runs again only when rounding reaches 1000 of the unit. 999960 bytes rounds to 1000 KB, so
    // the second pass uses steps of 100000 bytes, gets 10 tenths and ends as "1 MB".
    for (;;) {
        decimals = unit == 1 ? 0 : (unit == 2 ? 1 : 2);
        quint64 step = 1;
        for (int i = 0; i < unit; ++i)
            step *= 1000;
        for (int i = 0; i < decimals; ++i)
            step /= 10;
        scaled = n / step;
        const quint64 rest = n % step;
        // An exact half goes up only from an odd figure: 2500 bytes gives "2 KB", 3500 gives "4
        // KB".
        if (rest * 2 > step || (rest * 2 == step && scaled % 2 == 1))
            ++scaled;
        quint64 thousand = 1000;
        for (int i = 0; i < decimals; ++i)
            thousand *= 10;
        if (scaled < thousand || unit == 6)
            break;
        ++unit;
    }

    quint64 divisor = 1;
    for (int i = 0; i < decimals; ++i)
        divisor *= 10;
    quint64 whole = scaled / divisor;
    quint64 fraction = scaled % divisor;
    int fractionDigits = decimals;
    // Dropping a zero also shortens the padding width used below: 150 hundredths becomes "1.5",
    // while 105 keeps two digits and reads "1.05".
    while (fractionDigits > 0 && fraction % 10 == 0) {
        fraction /= 10;
        --fractionDigits;
    }
    QString text = QString::number(whole);
    if (fractionDigits > 0)
        text += QLatin1Char('.') + QStringLiteral("%1").arg(fraction, fractionDigits, 10, QLatin1Char('0'));
    return sign + text + QLatin1Char(' ') + QLatin1StringView(units[std::size_t(unit)]);
}

} // namespace bastovin
