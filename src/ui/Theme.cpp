#include "ui/Theme.h"

#include <algorithm>

namespace bastovin::ui::theme {

bool isDark(const QPalette& palette)
{
    return palette.color(QPalette::Window).lightnessF() < palette.color(QPalette::WindowText).lightnessF();
}

QColor withOpacity(QColor colour, qreal opacity)
{
    colour.setAlphaF(float(colour.alphaF() * std::clamp(opacity, 0.0, 1.0)));
    return colour;
}

QColor mix(const QColor& a, const QColor& b, qreal t)
{
    const auto lerp = [t](float x, float y) { return x + (y - x) * float(std::clamp(t, 0.0, 1.0)); };
    const QColor ra = a.toRgb();
    const QColor rb = b.toRgb();
    return QColor::fromRgbF(lerp(ra.redF(), rb.redF()), lerp(ra.greenF(), rb.greenF()),
        lerp(ra.blueF(), rb.blueF()), lerp(ra.alphaF(), rb.alphaF()));
}

namespace {

// The colours that differ between the schemes, one row each. Every colour drawn as text reaches
// 4.5:1 against the surfaces it is drawn on (window, field, card, hovered row, its own 14 % tint),
// so the light scheme takes deeper shades of the named colours than the dark one.
struct SchemeColours {
    qreal secondaryOpacity;
    QColor green, orange, red, yellow;
};

constexpr SchemeColours kLight { 0.7, QColor(0x14, 0x60, 0x2A), QColor(0x8A, 0x40, 0x00), QColor(0xA0, 0x0E, 0x18),
    QColor(0x7A, 0x5C, 0x00) };
constexpr SchemeColours kDark { 0.62, QColor(0x32, 0xD7, 0x4B), QColor(0xFF, 0x9F, 0x0A), QColor(0xFF, 0x8F, 0x87),
    QColor(0xFF, 0xD6, 0x0A) };

const SchemeColours& colours(const QPalette& palette)
{
    return isDark(palette) ? kDark : kLight;
}

} // namespace

QColor primary(const QPalette& palette)
{
    return palette.color(QPalette::WindowText);
}

QColor secondary(const QPalette& palette)
{
    return withOpacity(primary(palette), colours(palette).secondaryOpacity);
}

QColor quaternaryFill(const QPalette& palette)
{
    return withOpacity(primary(palette), isDark(palette) ? 0.07 : 0.05);
}

QColor accent(const QPalette& palette)
{
    return palette.color(QPalette::Active, QPalette::Highlight);
}

QColor cardFill(const QPalette& palette)
{
    return withOpacity(primary(palette), 0.045);
}

QColor cardStroke(const QPalette& palette)
{
    return withOpacity(primary(palette), 0.08);
}

QColor material(const QPalette& palette, qreal opacity)
{
    return withOpacity(palette.color(QPalette::Window), opacity);
}

QColor green(const QPalette& palette)
{
    return colours(palette).green;
}

QColor orange(const QPalette& palette)
{
    return colours(palette).orange;
}

QColor red(const QPalette& palette)
{
    return colours(palette).red;
}

QColor yellow(const QPalette& palette)
{
    return colours(palette).yellow;
}

QLinearGradient accentGradient()
{
    QLinearGradient gradient(0, 0, 1, 1);
    gradient.setCoordinateMode(QGradient::ObjectMode);
    gradient.setColorAt(0, QColor::fromRgbF(0.42f, 0.40f, 0.98f));
    gradient.setColorAt(1, QColor::fromRgbF(0.70f, 0.36f, 0.95f));
    return gradient;
}

QLinearGradient recordGradient()
{
    QLinearGradient gradient(0, 0, 0, 1);
    gradient.setCoordinateMode(QGradient::ObjectMode);
    gradient.setColorAt(0, QColor::fromRgbF(1.0f, 0.36f, 0.36f));
    gradient.setColorAt(1, QColor::fromRgbF(0.90f, 0.16f, 0.30f));
    return gradient;
}

} // namespace bastovin::ui::theme

namespace bastovin::ui {

QColor toneColor(Tone tone, const QPalette& palette)
{
    switch (tone) {
    case Tone::primary:
        return theme::primary(palette);
    case Tone::secondary:
        return theme::secondary(palette);
    case Tone::accent:
        // As text, the accent is the link colour: readable on the window, where the selection
        // colour is made for white text on it.
        return palette.color(QPalette::Active, QPalette::Link);
    case Tone::green:
        return theme::green(palette);
    case Tone::orange:
        return theme::orange(palette);
    case Tone::red:
        return theme::red(palette);
    case Tone::yellow:
        return theme::yellow(palette);
    case Tone::white:
        break;
    }
    return QColor(255, 255, 255);
}

} // namespace bastovin::ui
