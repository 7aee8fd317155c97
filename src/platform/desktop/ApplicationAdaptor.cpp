/*
 * Turns Activate and Open calls from the session bus into the instance's activateRequested signal,
 * leaving their arguments unread.
 */
#include "platform/desktop/ApplicationAdaptor.h"

#include "platform/desktop/SingleInstance.h"

namespace bastovin {

// The instance is also the QObject parent, so it deletes this adaptor and the pointer stays valid
// until then.
ApplicationAdaptor::ApplicationAdaptor(SingleInstance* instance)
    : QDBusAbstractAdaptor(instance)
    , instance_(instance)
{
}

void ApplicationAdaptor::Activate(const QVariantMap& platformData)
{
    Q_UNUSED(platformData);
    emit instance_->activateRequested();
}

void ApplicationAdaptor::Open(const QStringList& uris, const QVariantMap& platformData)
{
    Q_UNUSED(uris);
    Q_UNUSED(platformData);
    emit instance_->activateRequested();
}

void ApplicationAdaptor::ActivateAction(
    const QString& name, const QVariantList& parameter, const QVariantMap& platformData)
{
    Q_UNUSED(name);
    Q_UNUSED(parameter);
    Q_UNUSED(platformData);
}

} // namespace bastovin
