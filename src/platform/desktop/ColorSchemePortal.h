#pragma once

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>
#include <QVariant>

namespace bastovin {

// What the desktop says about light and dark.
enum class PreferredScheme { none, dark, light };

// The desktop's colour-scheme preference as the freedesktop settings portal publishes it
// (namespace "org.freedesktop.appearance", key "color-scheme"), read once without blocking and
// then followed through the portal's SettingChanged signal. Without a portal, or before it has
// answered, the preference is none.
class ColorSchemePortal : public QObject {
    Q_OBJECT
public:
    explicit ColorSchemePortal(
        QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

    PreferredScheme preferred() const { return preferred_; }

    // The portal's value (1 prefers dark, 2 prefers light, anything else none), also when the
    // portal wraps it in one variant too many, as older portals do.
    static PreferredScheme fromPortalValue(const QVariant& value);

signals:
    void preferredChanged(bastovin::PreferredScheme preferred);

private slots:
    void onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    void set(PreferredScheme preferred);

    QDBusConnection bus_;
    PreferredScheme preferred_ = PreferredScheme::none;
    bool heardChange_ = false; // a change signal beats the first read's late answer
};

} // namespace bastovin
