/*
 * Checks how the light or dark scheme is decided and how it reaches the running application. The
 * decision takes three inputs and is tested as a table, while the installed look is one
 * process-wide object, driven through its override and read back from the application's style,
 * font and palette. The override is cleared at the end because other tests share that object.
 */
#include "ui/Appearance.h"

#include "ui/Palettes.h"

#include <QApplication>
#include <QEvent>
#include <QProxyStyle>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

using namespace bastovin;
using namespace bastovin::ui;

TEST(Appearance, TheSchemeComesFromTheOverrideThenThePortalThenThePlatform)
{
    struct Case {
        std::optional<ColorScheme> override;
        PreferredScheme portal;
        ColorScheme platform, expected;
    };
    using C = ColorScheme;
    using P = PreferredScheme;
    // In the third row a dark portal wins over a light platform; in the fifth a light override
    // wins over a dark portal and a dark platform.
    for (const Case c : { Case { std::nullopt, P::none, C::light, C::light },
             Case { std::nullopt, P::none, C::dark, C::dark },
             Case { std::nullopt, P::dark, C::light, C::dark },
             Case { std::nullopt, P::light, C::dark, C::light },
             Case { C::light, P::dark, C::dark, C::light }, Case { C::dark, P::light, C::light, C::dark } })
        EXPECT_EQ(Appearance::decide(c.override, c.portal, c.platform), c.expected);

    EXPECT_EQ(schemeOfPalette(lightPalette()), ColorScheme::light);
    EXPECT_EQ(schemeOfPalette(darkPalette()), ColorScheme::dark);
}

// The style, the pixel-sized font and the chosen palette land on the application; a switch
// repaints every widget with the other palette, and a theme change reported by Qt does not
// leave the desktop's palette behind.
TEST(Appearance, InstallsTheLookAndSwitchesLive)
{
    Appearance& appearance = Appearance::install();
    EXPECT_EQ(&appearance, &Appearance::install());
    auto* style = qobject_cast<QProxyStyle*>(QApplication::style());
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->baseStyle()->name().toLower(), QStringLiteral("fusion"));
    EXPECT_EQ(QApplication::font().pixelSize(), 13);

    // Sets a known scheme before the spy is attached, so the switch to dark is a real change and
    // the first one counted.
    appearance.setOverride(ColorScheme::light);
    QWidget widget;
    widget.show();
    QSignalSpy changed(&appearance, &Appearance::schemeChanged);
    appearance.setOverride(ColorScheme::dark);
    EXPECT_EQ(changed.count(), 1);
    QApplication::processEvents();
    EXPECT_EQ(widget.palette().color(QPalette::Window), darkPalette().color(QPalette::Window));
    appearance.setOverride(ColorScheme::dark);
    EXPECT_EQ(changed.count(), 1) << "no signal without a change";

    QEvent themeChange(QEvent::ThemeChange);
    QApplication::sendEvent(widget.windowHandle(), &themeChange);
    // Runs the event loop, so that work queued in answer to the event is done before the palette
    // is read.
    QTest::qWait(0);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), darkPalette().color(QPalette::Window));
    EXPECT_EQ(QApplication::palette().color(QPalette::Highlight), darkPalette().color(QPalette::Highlight));
    appearance.setOverride(std::nullopt);
}
