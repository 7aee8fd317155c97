/*
 * Converts between colour texts and colours in both directions. Reading strips the "#" signs,
 * demands six characters and builds one 24-bit number from them, with white as the answer to any
 * failure; writing brings each component to 0…255 and prints two digits for it.
 */
#include "model/HexColor.h"

#include <algorithm>
#include <cmath>

namespace bastovin {

namespace {

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// Zero replaces NaN and both infinities before the clamp, so positive infinity gives 0 and not
// 255. A value of 0.5 scales to 127.5 and rounds to 128.
int component255(double value)
{
    if (!std::isfinite(value))
        value = 0;
    return int(std::lround(std::clamp(value, 0.0, 1.0) * 255.0));
}

} // namespace

QColor colorFromHex(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin] == u'#')
        ++begin;
    while (end > begin && text[end - 1] == u'#')
        --end;
    const QStringView digits = text.sliced(begin, end - begin);
    if (digits.size() != 6)
        return QColor(Qt::white);

    // Six characters: six hex digits, or a plus sign and five.
    qsizetype i = digits[0] == u'+' ? 1 : 0;
    quint32 value = 0;
    for (; i < digits.size(); ++i) {
        const int d = hexDigit(digits[i]);
        if (d < 0)
            return QColor(Qt::white);
        // Each digit shifts the earlier ones up by four bits: "FF512F" ends as 0xFF512F, split
        // below into 255, 81 and 47.
        value = value * 16 + quint32(d);
    }
    return QColor::fromRgb(int((value >> 16) & 0xFF), int((value >> 8) & 0xFF), int(value & 0xFF));
}

QString hexString(double red, double green, double blue)
{
    return QStringLiteral("#%1%2%3")
        .arg(component255(red), 2, 16, QLatin1Char('0'))
        .arg(component255(green), 2, 16, QLatin1Char('0'))
        .arg(component255(blue), 2, 16, QLatin1Char('0'))
        .toUpper();
}

QString hexString(const QColor& color)
{
    // An invalid colour is written as black, "#000000", whereas unreadable text is read as white.
    if (!color.isValid())
        return hexString(0, 0, 0);
    // Extended sRGB keeps components outside 0…1; other colour models convert to plain sRGB.
    const QColor rgb = color.spec() == QColor::ExtendedRgb ? color : color.toRgb();
    float r = 0, g = 0, b = 0;
    rgb.getRgbF(&r, &g, &b);
    return hexString(r, g, b);
}

} // namespace bastovin
