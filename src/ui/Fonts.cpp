#include "ui/Fonts.h"

#include <QGuiApplication>

namespace bastovin::ui::fonts {

namespace {

QFont sized(int pixels, QFont::Weight weight = QFont::Normal)
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

} // namespace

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
    const int pixels = font.pixelSize() > 0 ? font.pixelSize() : int(font.pointSizeF() * 4 / 3);
    return qRound(pixels * 1.2);
}

} // namespace bastovin::ui::fonts
