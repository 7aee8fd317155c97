#include "platform/desktop/ColorSchemePortal.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace bastovin {

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");

} // namespace

ColorSchemePortal::ColorSchemePortal(QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , bus_(std::move(bus))
{
    if (!bus_.isConnected())
        return;
    // Qt matches the slot's parameters by registered type; it registers this one only lazily.
    qRegisterMetaType<QDBusVariant>();
    // Matched by path and interface, not by the portal's bus name: Qt refuses a name that has no
    // owner yet, and a portal that starts after us should still be heard. The worst a stray
    // sender could do is switch between light and dark.
    bus_.connect(QString(), portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
        SLOT(onSettingChanged(QString, QString, QDBusVariant)));

    QDBusMessage read = QDBusMessage::createMethodCall(
        portalService, portalPath, settingsInterface, QStringLiteral("Read"));
    read << appearanceGroup << colorSchemeKey;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(read), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusPendingReply<QVariant> reply = *call;
        // No portal, or one without this setting: the desktop states no preference.
        if (reply.isError() || heardChange_)
            return;
        set(fromPortalValue(reply.value()));
    });
}

PreferredScheme ColorSchemePortal::fromPortalValue(const QVariant& value)
{
    QVariant inner = value;
    for (int depth = 0; depth < 4; ++depth) {
        if (inner.metaType() == QMetaType::fromType<QDBusVariant>())
            inner = inner.value<QDBusVariant>().variant();
        else if (inner.metaType() == QMetaType::fromType<QDBusArgument>())
            inner = qdbus_cast<QDBusVariant>(inner.value<QDBusArgument>()).variant();
        else
            break;
    }
    bool ok = false;
    const uint scheme = inner.toUInt(&ok);
    if (!ok)
        return PreferredScheme::none;
    switch (scheme) {
    case 1:
        return PreferredScheme::dark;
    case 2:
        return PreferredScheme::light;
    default:
        return PreferredScheme::none;
    }
}

void ColorSchemePortal::onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value)
{
    if (group != appearanceGroup || key != colorSchemeKey)
        return;
    heardChange_ = true;
    set(fromPortalValue(value.variant()));
}

void ColorSchemePortal::set(PreferredScheme preferred)
{
    if (preferred == preferred_)
        return;
    preferred_ = preferred;
    emit preferredChanged(preferred);
}

} // namespace bastovin
