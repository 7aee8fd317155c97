/*
 * Plays a desktop portal on the session bus and checks which colour scheme the class under test
 * makes of its answers. The fake answers the first read with its stored value, then sends change
 * signals, and a spy on the portal's own signal shows when each has arrived. Both ends share one
 * thread, so answers pass only while the spy waits. The second test needs no bus and tries odd
 * values directly.
 */
#include "platform/desktop/ColorSchemePortal.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusVariant>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace bastovin;

namespace {

// The settings part of a desktop portal, as the older ones answer: the value wrapped in one
// variant too many.
class FakePortalSettings : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    uint scheme = 1;

public slots:
    QDBusVariant Read(const QString& group, const QString& key)
    {
        if (group == QStringLiteral("org.freedesktop.appearance") && key == QStringLiteral("color-scheme"))
            return QDBusVariant(QVariant::fromValue(QDBusVariant(scheme)));
        return QDBusVariant(QString());
    }

signals:
    void SettingChanged(const QString& group, const QString& key, const QDBusVariant& value);
};

} // namespace

TEST(ColorSchemePortal, ReadsThePreferenceAndFollowsItsChanges)
{
    // A named connection is separate from sessionBus(), so the fake and the portal meet as two
    // clients of the bus.
    QDBusConnection bus
        = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-portal"));
    ASSERT_TRUE(bus.isConnected()) << "needs the test desktop's session bus";
    qRegisterMetaType<QDBusVariant>(); // for the fake's signal to be relayed
    FakePortalSettings settings;
    ASSERT_TRUE(bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &settings,
        QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
    // The object is registered before the name, so a caller that finds the name owned also finds
    // the object. This fails if a real portal already owns the name.
    ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));

    ColorSchemePortal portal(QDBusConnection::sessionBus());
    QSignalSpy changed(&portal, &ColorSchemePortal::preferredChanged);
    ASSERT_TRUE(changed.wait(10000));
    EXPECT_EQ(portal.preferred(), PreferredScheme::dark);

    emit settings.SettingChanged(
        QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), QDBusVariant(2u));
    ASSERT_TRUE(changed.wait(10000));
    EXPECT_EQ(portal.preferred(), PreferredScheme::light);

    // Other settings are not the scheme.
    emit settings.SettingChanged(
        QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("color-scheme"), QDBusVariant(1u));
    // Signals from one sender arrive in order, so the ignored one has been handled before this.
    // Had it counted, its 1 would have given dark first; the three changes are dark, light and
    // none.
    emit settings.SettingChanged(
        QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), QDBusVariant(0u));
    ASSERT_TRUE(changed.wait(10000));
    EXPECT_EQ(portal.preferred(), PreferredScheme::none);
    EXPECT_EQ(changed.count(), 3);

    bus.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-portal"));
}

TEST(ColorSchemePortal, NoPortalMeansNoPreference)
{
    // No connection goes by this name, so the object handed over is a disconnected one.
    ColorSchemePortal portal(QDBusConnection(QStringLiteral("not connected")));
    EXPECT_EQ(portal.preferred(), PreferredScheme::none);
    EXPECT_EQ(ColorSchemePortal::fromPortalValue(QVariant(QStringLiteral("dark"))), PreferredScheme::none);
    EXPECT_EQ(ColorSchemePortal::fromPortalValue(QVariant(7u)), PreferredScheme::none);
    EXPECT_EQ(
        ColorSchemePortal::fromPortalValue(QVariant::fromValue(QDBusVariant(1u))), PreferredScheme::dark);
}

#include "ColorSchemePortalTest.moc"
