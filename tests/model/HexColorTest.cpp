/*
 * Checks colour text in both directions, strings through colorFromHex and colours or raw
 * components through hexString. Parsing reports no error, so unusable text has to come out as
 * opaque white; printing has to give a hash and six digits even for odd components.
 */
#include "model/HexColor.h"

#include <gtest/gtest.h>
#include <limits>

using namespace bastovin;

TEST(HexColor, ParsesSixHexDigitsElseWhite)
{
    const std::pair<const char*, QRgb> cases[] = {
        { "#5B5BF0", 0x5B5BF0 },
        { "5b5bf0", 0x5B5BF0 },
        { "##5B5BF0##", 0x5B5BF0 },
        { "#ff0000", 0xFF0000 },
        { "+12345", 0x012345 }, // a leading plus sign before five digits is a number too
        { "#12345", 0xFFFFFF },
        { "#1234567", 0xFFFFFF },
        { "#GGGGGG", 0xFFFFFF },
        { "#12345G", 0xFFFFFF },
        { "", 0xFFFFFF },
        { "#", 0xFFFFFF },
        { "0x1234", 0xFFFFFF },
        { "-12345", 0xFFFFFF },
        { " 12345", 0xFFFFFF },
        { "#5B5BF0 ", 0xFFFFFF },
        { "++1234", 0xFFFFFF },
    };
    for (const auto& [text, rgb] : cases) {
        const QColor c = colorFromHex(QString::fromLatin1(text));
        // The mask drops the alpha byte that rgb() carries on top, since the table holds colour
        // only.
        EXPECT_EQ(c.rgb() & 0xFFFFFF, rgb) << text;
        EXPECT_EQ(c.alpha(), 255) << text;
    }
}

TEST(HexColor, PrintsUpperCaseRoundedAndClamped)
{
    EXPECT_EQ(hexString(colorFromHex(u"5b5bf0")), QStringLiteral("#5B5BF0"));
    EXPECT_EQ(hexString(QColor::fromRgbF(0.5, 0, 1)), QStringLiteral("#8000FF")); // 127.5 rounds up
    EXPECT_EQ(hexString(0.5, 0.0, 1.0), QStringLiteral("#8000FF"));
    // Components outside 0…1 (extended colours) are clamped, never printed as long numbers.
    EXPECT_EQ(hexString(QColor::fromRgbF(1.4f, -0.2f, 0.5f)), QStringLiteral("#FF0080"));
    // NaN prints as 00, 2.0 is cut to 1 and prints FF, and -1.0 is raised to 0.
    EXPECT_EQ(hexString(std::numeric_limits<double>::quiet_NaN(), 2.0, -1.0), QStringLiteral("#00FF00"));
    EXPECT_EQ(hexString(QColor::fromHsv(0, 255, 255)), QStringLiteral("#FF0000"));
}
