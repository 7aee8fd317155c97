#include "ui/Icons.h"

#include "RenderSupport.h"
#include "ui/Appearance.h"
#include "ui/Palettes.h"

#include <QDir>
#include <QImage>
#include <QSet>
#include <gtest/gtest.h>

using namespace bastovin;
using namespace bastovin::ui;

// The table and the drawings are one set: every listed symbol has a drawing that loads and
// draws something, and there is no drawing the table does not list.
TEST(Icons, TableAndDrawingsMatch)
{
    QSet<QString> listed;
    for (const auto& entry : iconTable) {
        const QString name = iconName(entry.icon);
        listed.insert(name + QStringLiteral(".svg"));
        EXPECT_TRUE(icons::isAvailable(entry.icon)) << name.toStdString();
        EXPECT_EQ(iconFromName(name), entry.icon) << name.toStdString();
        const QImage drawn = icons::pixmap(entry.icon, 24, Qt::black).toImage();
        int ink = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                ink += qAlpha(drawn.pixel(x, y)) > 0;
        EXPECT_GT(ink, 20) << name.toStdString() << " draws next to nothing";
    }
    const QStringList entries = QDir(QStringLiteral(":/bastovin/icons")).entryList(QDir::Files);
    const QSet<QString> files(entries.begin(), entries.end());
    EXPECT_EQ(files, listed);
    EXPECT_EQ(iconFromName(u"no.such.symbol"), std::nullopt);
}

TEST(Icons, TintedToTheColourAtEachPixelRatio)
{
    for (const qreal ratio : { 1.0, 2.0 }) {
        const QColor red(255, 59, 48);
        const QPixmap pixmap = icons::pixmap(Icon::stopFill, 24, red, ratio);
        EXPECT_EQ(pixmap.devicePixelRatio(), ratio);
        EXPECT_EQ(pixmap.width(), qRound(24 * ratio));
        const QImage image = pixmap.toImage();
        EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() / 2), red) << ratio;
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << "the corner stays clear";
    }
}

// A symbol on a button follows the palette: the text colour when enabled, the disabled text
// colour when not, and the other scheme's colours after a switch.
TEST(Icons, ButtonSymbolsFollowThePalette)
{
    Appearance::install().setOverride(ColorScheme::light);
    const QIcon icon = icons::icon(Icon::stopFill);
    const auto centre = [&](QIcon::Mode mode) {
        const QImage image = icon.pixmap(QSize(24, 24), 1.0, mode).toImage();
        return image.pixelColor(12, 12);
    };
    EXPECT_EQ(centre(QIcon::Normal), lightPalette().color(QPalette::Active, QPalette::ButtonText));
    const QColor disabled = lightPalette().color(QPalette::Disabled, QPalette::ButtonText);
    EXPECT_LT(test::colourDistance(centre(QIcon::Disabled), disabled), 6);
    EXPECT_LT(centre(QIcon::Disabled).alpha(), 255);
    Appearance::install().setOverride(ColorScheme::dark);
    EXPECT_EQ(centre(QIcon::Normal), darkPalette().color(QPalette::Active, QPalette::ButtonText));
    Appearance::install().setOverride(std::nullopt);
}
