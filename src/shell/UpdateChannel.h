#pragma once

#include "model/Choice.h"

#include <QSet>
#include <QString>

namespace bastovin {
class SettingsStore;
}

namespace bastovin::shell {

enum class UpdateChannel { stable, beta };

QString channelTitle(UpdateChannel channel);

// The chosen update channel ("com.bastovin.app.updates.channel", no registered default) and
// where the feed is. The feed is the same for both channels; its items say which channel they
// belong to.
class UpdateChannelPreference {
public:
    // `base` is where the feed lives (empty: this build has no feed).
    UpdateChannelPreference(SettingsStore& store, QString base);

    // The base the build was made with (BASTOVIN_UPDATE_FEED_BASE).
    static QString buildBase();

    // `base` + "/appcast.xml", with exactly one slash between; empty without a base.
    QString feedURL() const;
    // Exactly "beta" is the beta channel; anything else, or nothing, the stable one.
    UpdateChannel channel() const;
    void setChannel(UpdateChannel channel);
    // {"beta"} on the beta channel, none on the stable one.
    QSet<QString> allowedChannels() const;

private:
    SettingsStore& store_;
    QString base_;
};

} // namespace bastovin::shell

namespace bastovin {
template <> struct ChoiceCases<shell::UpdateChannel> {
    static constexpr std::array<std::pair<shell::UpdateChannel, std::string_view>, 2> cases { {
        { shell::UpdateChannel::stable, "stable" },
        { shell::UpdateChannel::beta, "beta" },
    } };
};
} // namespace bastovin
