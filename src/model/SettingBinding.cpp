/*
 * Keeps one property of a control and one stored setting equal in both directions. bindSetting
 * makes a link object owned by the control and fills the control from the store. From then on the
 * store's change signal leads to refresh, and the property's notify signal leads to
 * propertyChanged, which writes to the store. A flag held during refresh keeps the first direction
 * from setting off the second.
 */
#include "model/SettingBinding.h"

#include "model/SettingsStore.h"

#include <QMetaMethod>
#include <QMetaProperty>
#include <QPointer>
#include <algorithm>
#include <cmath>

namespace bastovin {

namespace {

// Lives as a child of the control; its slot receives the property's notify signal.
class SettingLink : public QObject {
    Q_OBJECT
public:
    SettingLink(SettingsStore& store, QString key, QObject* control, QMetaProperty property,
        SettingConversion conversion)
        : QObject(control)
        , store_(&store)
        , key_(std::move(key))
        , control_(control)
        , property_(property)
        , conversion_(std::move(conversion))
    {
    }

    void refresh()
    {
        if (!store_)
            return;
        // Writing the property normally fires its notify signal, which comes straight back to
        // propertyChanged; the flag stops that echo from storing a value nobody edited.
        refreshing_ = true;
        property_.write(control_, conversion_.toProperty(store_->value(key_)));
        refreshing_ = false;
    }

public slots:
    void propertyChanged()
    {
        if (refreshing_ || !store_)
            return;
        const QJsonValue value = conversion_.toSetting(property_.read(control_));
        if (value.isUndefined())
            refresh(); // nothing storable: show the setting again
        else
            store_->set(key_, value);
    }

private:
    // Becomes null when the store is destroyed, which both directions test. The control needs no
    // such guard, as this link is its child.
    QPointer<SettingsStore> store_;
    QString key_;
    QObject* control_;
    QMetaProperty property_;
    SettingConversion conversion_;
    bool refreshing_ = false;
};

SettingConversion conversionFor(QMetaType type)
{
    switch (type.id()) {
    case QMetaType::Bool:
        return { [](const QJsonValue& v) { return QVariant(v.toBool()); },
            [](const QVariant& p) { return QJsonValue(p.toBool()); } };
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Long:
        return { [](const QJsonValue& v) {
                    const double d = v.toDouble();
                    // Casting a double beyond the qint64 range is undefined behaviour, so 1e300 is
                    // held at 9000000000000000000, and NaN or infinity gives 0.
                    return QVariant(std::isfinite(d) ? qint64(std::clamp(d, -9.0e18, 9.0e18)) : qint64(0));
                },
            [](const QVariant& p) { return QJsonValue(p.toLongLong()); } };
    case QMetaType::Double:
    case QMetaType::Float:
        return { [](const QJsonValue& v) { return QVariant(v.toDouble()); },
            [](const QVariant& p) { return QJsonValue(p.toDouble()); } };
    default:
        return { [](const QJsonValue& v) { return v.toVariant(); },
            [](const QVariant& p) { return QJsonValue::fromVariant(p); } };
    }
}

} // namespace

void bindSetting(SettingsStore& store, const QString& key, QObject* control, const char* property,
    SettingConversion conversion)
{
    Q_ASSERT(control);
    const QMetaObject* meta = control->metaObject();
    const int index = meta->indexOfProperty(property);
    Q_ASSERT_X(index >= 0, "bindSetting", property);
    if (index < 0)
        return;
    const QMetaProperty metaProperty = meta->property(index);
    // A conversion with just one half counts as none: both functions are replaced.
    if (!conversion.toProperty || !conversion.toSetting)
        conversion = conversionFor(metaProperty.metaType());

    auto* link = new SettingLink(store, key, control, metaProperty, std::move(conversion));
    link->refresh();
    // The link as context object ends this connection with the control; the key test is needed
    // because the signal reports changes of other keys too.
    QObject::connect(&store, &SettingsStore::changed, link, [link, key](const QString& changed) {
        if (changed == key)
            link->refresh();
    });
    if (metaProperty.hasNotifySignal()) {
        // Found by its text signature, so renaming the slot means changing this string too.
        const QMetaMethod slot
            = link->metaObject()->method(link->metaObject()->indexOfSlot("propertyChanged()"));
        QObject::connect(control, metaProperty.notifySignal(), link, slot);
    }
}

} // namespace bastovin

#include "SettingBinding.moc"
