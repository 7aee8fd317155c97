#include "ui/Fonts.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace bastovin::ui::fonts {

namespace {

// The body size the styles are drawn for; a desktop with larger text scales them all alike.
constexpr double kBodyPixels = 13;

double theScale = 1;

QFont sized(int pixels, QFont::Weight weight = QFont::Normal)
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(std::max(1, int(std::lround(pixels * theScale))));
    font.setWeight(weight);
    return font;
}

} // namespace

double pixelsOf(const QFont& font)
{
    if (font.pixelSize() > 0)
        return font.pixelSize();
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInch() : 96;
    return font.pointSizeF() > 0 ? font.pointSizeF() * dpi / 72 : kBodyPixels;
}

void followDesktop(const QFont& desktopFont)
{
    // Never smaller than drawn: the styles are already compact, and a desktop's smaller default
    // would make captions unreadable.
    theScale = std::max(1.0, pixelsOf(desktopFont) / kBodyPixels);
}

double textScale()
{
    return theScale;
}

QFont title2()
{
    return sized(17, QFont::DemiBold);
}

QFont title3()
{
    return sized(15);
}

QFont headline()
{
    return sized(13, QFont::Bold);
}

QFont body()
{
    return sized(13);
}

QFont callout()
{
    return sized(12);
}

QFont subheadline()
{
    return sized(11);
}

QFont caption()
{
    return sized(10);
}

QFont caption2()
{
    return sized(10, QFont::Medium);
}

QFont weighted(QFont font, QFont::Weight weight)
{
    font.setWeight(weight);
    return font;
}

int symbolSize(const QFont& font)
{
    return std::max(1, int(std::lround(pixelsOf(font) * 1.2)));
}

} // namespace bastovin::ui::fonts
