// Every colour the screens draw text or symbols in, against every surface it is drawn on, in both
// schemes: text reaches 4.5:1, symbols 3:1 (the ratio of relative luminances).
#include "ui/Palettes.h"
#include "ui/Theme.h"

#include <QColor>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace bastovin::test {
namespace {

using namespace ui;

double channel(float c)
{
    return c <= 0.04045f ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& c)
{
    const QColor rgb = c.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}

// `top`, with its opacity, painted over the opaque `below`.
QColor over(const QColor& top, const QColor& below)
{
    const QColor a = top.toRgb();
    const QColor b = below.toRgb();
    const float t = a.alphaF();
    return QColor::fromRgbF(a.redF() * t + b.redF() * (1 - t), a.greenF() * t + b.greenF() * (1 - t),
        a.blueF() * t + b.blueF() * (1 - t));
}

double contrast(const QColor& ink, const QColor& surface)
{
    const double a = luminance(over(ink, surface));
    const double b = luminance(surface);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

TEST(ThemeContrast, EveryTextAndSymbolColourIsReadableOnItsSurfaces)
{
    for (const auto& [scheme, palette] : { std::pair { "light", lightPalette() }, std::pair { "dark", darkPalette() } }) {
        const QColor window = palette.color(QPalette::Window);
        const QColor text = theme::primary(palette);
        // Where text is drawn: the window, fields and lists, cards, a hovered row.
        const std::vector<std::pair<std::string, QColor>> surfaces {
            { "window", window },
            { "field", palette.color(QPalette::Base) },
            { "card", over(theme::cardFill(palette), window) },
            { "hovered row", over(theme::withOpacity(text, 0.08), window) },
        };
        struct Role {
            const char* name;
            QColor ink;
            double least;
        };
        const std::vector<Role> roles {
            { "primary", toneColor(Tone::primary, palette), 4.5 },
            { "secondary", toneColor(Tone::secondary, palette), 4.5 },
            { "accent", toneColor(Tone::accent, palette), 4.5 },
            { "green", toneColor(Tone::green, palette), 4.5 },
            { "orange", toneColor(Tone::orange, palette), 4.5 },
            { "red", toneColor(Tone::red, palette), 4.5 },
            { "link", palette.color(QPalette::Link), 4.5 },
            { "placeholder", palette.color(QPalette::PlaceholderText), 4.5 },
            { "yellow symbol", toneColor(Tone::yellow, palette), 3 },
        };
        for (const Role& role : roles)
            for (const auto& [surface, fill] : surfaces) {
                const double ratio = contrast(role.ink, fill);
                EXPECT_GE(ratio, role.least) << scheme << ' ' << role.name << " on " << surface << ": " << ratio;
            }

        // Coloured captions sit on a tint of their own colour ("Incomplete", notices).
        for (const Tone tone : { Tone::green, Tone::orange, Tone::red }) {
            const QColor ink = toneColor(tone, palette);
            const QColor chip = over(theme::withOpacity(ink, 0.14), surfaces[3].second);
            EXPECT_GE(contrast(ink, chip), 4.5) << scheme << " tone " << int(tone) << " on its own tint";
        }
        // Selected text: white on the accent.
        EXPECT_GE(contrast(palette.color(QPalette::HighlightedText), palette.color(QPalette::Highlight)), 4.5) << scheme;
    }
}

} // namespace
} // namespace bastovin::test
