#include "ui/Appearance.h"

#include "ui/Fonts.h"
#include "ui/KitAccessibility.h"
#include "ui/KitStyle.h"
#include "ui/Palettes.h"

#include <QApplication>
#include <QEvent>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>
#include <QToolTip>

Q_LOGGING_CATEGORY(lcAppearance, "bastovin.ui.appearance")

namespace bastovin::ui {

namespace {

QPointer<Appearance> theInstance;

std::optional<ColorScheme> schemeFromEnvironment()
{
    const QString value = qEnvironmentVariable("BASTOVIN_COLOR_SCHEME").trimmed().toLower();
    if (value == u"dark")
        return ColorScheme::dark;
    if (value == u"light")
        return ColorScheme::light;
    if (!value.isEmpty())
        qCWarning(lcAppearance) << "BASTOVIN_COLOR_SCHEME is neither light nor dark:" << value;
    return std::nullopt;
}

} // namespace

Appearance& Appearance::install()
{
    if (!theInstance)
        theInstance = new Appearance(qApp);
    return *theInstance;
}

Appearance* Appearance::instance()
{
    return theInstance.data();
}

Appearance::Appearance(QObject* parent)
    : QObject(parent)
    , override_(schemeFromEnvironment())
{
    // The application's palette is still the desktop's here.
    platform_ = schemeOfPalette(QApplication::palette());

    QApplication::setStyle(new KitStyle);
    // How assistive technology sees the kit's controls, before any of them is asked about.
    accessibility::install();
    // The styles follow the desktop's text size; the application's own font is the body style.
    fonts::followDesktop(QApplication::font());
    QApplication::setFont(fonts::body());

    portal_ = new ColorSchemePortal(QDBusConnection::sessionBus(), this);
    connect(portal_, &ColorSchemePortal::preferredChanged, this, [this] { apply(); });
    qApp->installEventFilter(this);
    apply(true);
}

ColorScheme Appearance::decide(
    std::optional<ColorScheme> override, PreferredScheme portal, ColorScheme platform)
{
    if (override)
        return *override;
    switch (portal) {
    case PreferredScheme::dark:
        return ColorScheme::dark;
    case PreferredScheme::light:
        return ColorScheme::light;
    case PreferredScheme::none:
        break;
    }
    return platform;
}

void Appearance::setOverride(std::optional<ColorScheme> scheme)
{
    override_ = scheme;
    apply();
}

bool Appearance::eventFilter(QObject* watched, QEvent* event)
{
    // Qt sends a theme change to every window when the desktop's theme changes; read the
    // desktop's palette once for all of them.
    if (event->type() == QEvent::ThemeChange && !applying_ && !rereadQueued_) {
        rereadQueued_ = true;
        QTimer::singleShot(0, this, [this] {
            rereadQueued_ = false;
            rereadPlatformPalette();
        });
    }
    return QObject::eventFilter(watched, event);
}

void Appearance::rereadPlatformPalette()
{
    // Our palette hides the desktop's; an empty palette on the application resolves to the
    // desktop's again for a moment.
    applying_ = true;
    QApplication::setPalette(QPalette());
    platform_ = schemeOfPalette(QApplication::palette());
    applying_ = false;
    apply(true);
}

void Appearance::apply(bool force)
{
    const ColorScheme next = decide(override_, portal_->preferred(), platform_);
    const bool changed = next != scheme_;
    if (!changed && !force)
        return;
    scheme_ = next;
    applying_ = true;
    QApplication::setPalette(paletteFor(next));
    QToolTip::setPalette(paletteFor(next));
    applying_ = false;
    if (changed)
        emit schemeChanged(next);
}

} // namespace bastovin::ui
