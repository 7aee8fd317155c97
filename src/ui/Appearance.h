#pragma once

#include "platform/desktop/ColorSchemePortal.h"
#include "ui/ColorScheme.h"

#include <QObject>
#include <optional>

namespace bastovin::ui {

// The program's look on the application: the Fusion style, a font sized in pixels, and one of
// the two palettes, light or dark as the desktop prefers. The desktop's preference is, in order:
// the freedesktop settings portal's colour scheme (followed live), else the desktop's own
// palette as Qt's platform theme gives it (read again whenever Qt reports a theme change).
// BASTOVIN_COLOR_SCHEME=light|dark, or setOverride, fixes it for tests and screenshots.
class Appearance : public QObject {
    Q_OBJECT
public:
    // Once, after the QApplication exists; later calls return the same object.
    static Appearance& install();
    // Null before install.
    static Appearance* instance();

    ColorScheme scheme() const { return scheme_; }

    // Fixes the scheme whatever the desktop says; no value follows the desktop again.
    void setOverride(std::optional<ColorScheme> scheme);

    static ColorScheme decide(
        std::optional<ColorScheme> override, PreferredScheme portal, ColorScheme platform);

signals:
    void schemeChanged(bastovin::ui::ColorScheme scheme);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit Appearance(QObject* parent);
    void rereadPlatformPalette();
    void apply(bool force = false);

    std::optional<ColorScheme> override_;
    ColorSchemePortal* portal_ = nullptr;
    ColorScheme platform_ = ColorScheme::light;
    ColorScheme scheme_ = ColorScheme::light;
    bool rereadQueued_ = false;
    bool applying_ = false;
};

} // namespace bastovin::ui
