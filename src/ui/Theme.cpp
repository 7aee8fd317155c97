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

QColor primary(const QPalette& palette)
{
    return palette.color(QPalette::WindowText);
}

QColor secondary(const QPalette& palette)
{
    return withOpacity(primary(palette), isDark(palette) ? 0.55 : 0.5);
}

QColor tertiary(const QPalette& palette)
{
    return withOpacity(primary(palette), 0.26);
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
    return isDark(palette) ? QColor(0x32, 0xD7, 0x4B) : QColor(0x28, 0xCD, 0x41);
}

QColor orange(const QPalette& palette)
{
    return isDark(palette) ? QColor(0xFF, 0x9F, 0x0A) : QColor(0xFF, 0x95, 0x00);
}

QColor red(const QPalette& palette)
{
    return isDark(palette) ? QColor(0xFF, 0x45, 0x3A) : QColor(0xFF, 0x3B, 0x30);
}

QColor yellow(const QPalette& palette)
{
    return isDark(palette) ? QColor(0xFF, 0xD6, 0x0A) : QColor(0xFF, 0xCC, 0x00);
}

QColor gray(const QPalette& palette)
{
    return isDark(palette) ? QColor(0x98, 0x98, 0x9D) : QColor(0x8E, 0x8E, 0x93);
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
    case Tone::tertiary:
        return theme::tertiary(palette);
    case Tone::accent:
        return theme::accent(palette);
    case Tone::green:
        return theme::green(palette);
    case Tone::orange:
        return theme::orange(palette);
    case Tone::red:
        return theme::red(palette);
    case Tone::yellow:
        return theme::yellow(palette);
    case Tone::gray:
        return theme::gray(palette);
    case Tone::white:
        break;
    }
    return QColor(255, 255, 255);
}

} // namespace bastovin::ui
