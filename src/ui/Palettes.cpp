/*
 * Fills complete palettes from two short colour tables. Each table goes through build, which
 * derives the text, disabled and placeholder colours by rule, so both schemes treat these states
 * alike. The finished palettes are cached, and the scheme can also be read back from a palette by
 * comparing lightness.
 */
#include "ui/Palettes.h"

namespace bastovin::ui {

namespace {

// The colours that differ between the schemes. The tables below name these fields in designated
// initializers, which must follow the order declared here; a field left out would become an
// invalid QColor.
struct PaletteColors {
    QColor window, windowText, base, alternateBase, button, light, midlight, mid, dark, shadow, highlight,
        link, linkVisited, toolTipBase, brightText;
};

// Works on its own copy, so the table's colour stays opaque. The value runs from 0 to 255.
QColor alpha(QColor colour, int a)
{
    colour.setAlpha(a);
    return colour;
}

QPalette build(const PaletteColors& c)
{
    QPalette p;
    for (const auto group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
        const bool disabled = group == QPalette::Disabled;
        // Disabled text is the normal text colour at 90 of 255, about 35 % opaque, so it fades
        // towards whatever background it is drawn on. Window, field and button texts share this
        // one value.
        const QColor text = disabled ? alpha(c.windowText, 90) : c.windowText;
        p.setColor(group, QPalette::Window, c.window);
        p.setColor(group, QPalette::WindowText, text);
        p.setColor(group, QPalette::Base, c.base);
        p.setColor(group, QPalette::AlternateBase, c.alternateBase);
        p.setColor(group, QPalette::Text, text);
        p.setColor(group, QPalette::Button, c.button);
        p.setColor(group, QPalette::ButtonText, text);
        p.setColor(group, QPalette::BrightText, c.brightText);
        p.setColor(group, QPalette::Light, c.light);
        p.setColor(group, QPalette::Midlight, c.midlight);
        p.setColor(group, QPalette::Mid, c.mid);
        p.setColor(group, QPalette::Dark, c.dark);
        p.setColor(group, QPalette::Shadow, c.shadow);
        // A disabled selection loses the accent and takes the neutral mid colour.
        p.setColor(group, QPalette::Highlight, disabled ? c.mid : c.highlight);
        p.setColor(group, QPalette::HighlightedText, QColor(255, 255, 255));
        p.setColor(group, QPalette::Link, c.link);
        p.setColor(group, QPalette::LinkVisited, c.linkVisited);
        p.setColor(group, QPalette::ToolTipBase, c.toolTipBase);
        // Tooltip text keeps its full strength in the disabled group too, unlike the other texts.
        p.setColor(group, QPalette::ToolTipText, c.windowText);
        // A placeholder stays fainter than the text of its group: 180 against 255 when enabled, 60
        // against 90 when disabled.
        p.setColor(group, QPalette::PlaceholderText, alpha(c.windowText, disabled ? 60 : 180));
        p.setColor(group, QPalette::NoRole, QColor());
    }
    return p;
}

} // namespace

QPalette lightPalette()
{
    // Built at the first call and kept; later calls return a copy, which is cheap because QPalette
    // shares its data until one side changes.
    static const QPalette palette = build({
        .window = QColor(0xF3, 0xF3, 0xF5),
        .windowText = QColor(0x1D, 0x1D, 0x1F),
        .base = QColor(0xFF, 0xFF, 0xFF),
        .alternateBase = QColor(0xF5, 0xF5, 0xF7),
        .button = QColor(0xFC, 0xFC, 0xFD),
        .light = QColor(0xFF, 0xFF, 0xFF),
        .midlight = QColor(0xEE, 0xEE, 0xF0),
        .mid = QColor(0xC7, 0xC7, 0xCC),
        .dark = QColor(0xA1, 0xA1, 0xA6),
        .shadow = QColor(0x6E, 0x6E, 0x73),
        .highlight = QColor(0x00, 0x5B, 0xC4),
        .link = QColor(0x00, 0x5B, 0xC4),
        .linkVisited = QColor(0x7D, 0x3C, 0xC8),
        .toolTipBase = QColor(0xFF, 0xFF, 0xFF),
        .brightText = QColor(0xFF, 0x3B, 0x30),
    });
    return palette;
}

QPalette darkPalette()
{
    // The same fields as in the light table, in the same order. Here light and midlight are
    // brighter than the window, and dark and shadow are darker.
    static const QPalette palette = build({
        .window = QColor(0x1E, 0x1E, 0x20),
        .windowText = QColor(0xEA, 0xEA, 0xED),
        .base = QColor(0x28, 0x28, 0x2B),
        .alternateBase = QColor(0x2D, 0x2D, 0x30),
        .button = QColor(0x3A, 0x3A, 0x3E),
        .light = QColor(0x4E, 0x4E, 0x53),
        .midlight = QColor(0x42, 0x42, 0x47),
        .mid = QColor(0x2A, 0x2A, 0x2D),
        .dark = QColor(0x14, 0x14, 0x16),
        .shadow = QColor(0x00, 0x00, 0x00),
        .highlight = QColor(0x0A, 0x6F, 0xD6),
        .link = QColor(0x40, 0x9C, 0xFF),
        .linkVisited = QColor(0xBF, 0x8B, 0xFF),
        .toolTipBase = QColor(0x2D, 0x2D, 0x30),
        .brightText = QColor(0xFF, 0x45, 0x3A),
    });
    return palette;
}

QPalette paletteFor(ColorScheme scheme)
{
    // Anything but dark gives the light palette.
    return scheme == ColorScheme::dark ? darkPalette() : lightPalette();
}

ColorScheme schemeOfPalette(const QPalette& palette)
{
    // The light table's window has a lightness of about 0.96 against 0.12 for its text, so it
    // reads as light; the dark table has about 0.12 against 0.92. Equal values count as light.
    return palette.color(QPalette::Window).lightnessF() < palette.color(QPalette::WindowText).lightnessF()
        ? ColorScheme::dark
        : ColorScheme::light;
}

} // namespace bastovin::ui
