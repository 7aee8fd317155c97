/*
 * Turns the stored channel name into an enum value and a set of allowed channels, and builds the
 * feed's address from a base. The channel is read from the store on each call, so a change there
 * counts at once.
 */
#include "shell/UpdateChannel.h"

#include "model/SettingsKeys.h"
#include "model/SettingsStore.h"
#include "shell/SettingsTexts.h"

#ifndef BASTOVIN_UPDATE_FEED_BASE
#define BASTOVIN_UPDATE_FEED_BASE ""
#endif

namespace bastovin::shell {

QString channelTitle(UpdateChannel channel)
{
    return channel == UpdateChannel::beta ? settingstexts::beta : settingstexts::stable;
}

UpdateChannelPreference::UpdateChannelPreference(SettingsStore& store, QString base)
    : store_(store)
    , base_(std::move(base))
{
}

QString UpdateChannelPreference::buildBase()
{
    // The macro has to expand to a string literal, since QStringLiteral builds its text at compile
    // time.
    return QStringLiteral(BASTOVIN_UPDATE_FEED_BASE);
}

QString UpdateChannelPreference::feedURL() const
{
    if (base_.isEmpty())
        return {};
    QString base = base_;
    // "updates//" becomes "updates" and then "updates/appcast.xml".
    while (base.endsWith(u'/'))
        base.chop(1);
    return base + QStringLiteral("/appcast.xml");
}

UpdateChannel UpdateChannelPreference::channel() const
{
    // The literal has to match the name in ChoiceCases that setChannel writes.
    return store_.stringValue(keys::updateChannel) == u"beta" ? UpdateChannel::beta : UpdateChannel::stable;
}

void UpdateChannelPreference::setChannel(UpdateChannel channel)
{
    store_.set(keys::updateChannel, rawValue(channel));
}

QSet<QString> UpdateChannelPreference::allowedChannels() const
{
    if (channel() == UpdateChannel::beta)
        return { QStringLiteral("beta") };
    return {};
}

} // namespace bastovin::shell
