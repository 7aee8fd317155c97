#include "library/PlayerTransportBar.h"

#include "library/PlayerTexts.h"
#include "library/VideoPlayer.h"
#include "library/VideoSurface.h"
#include "model/Formatting.h"
#include "ui/Fonts.h"
#include "ui/SymbolButton.h"
#include "ui/ToneLabel.h"

#include <QHBoxLayout>
#include <QSlider>
#include <cmath>

namespace bastovin {

namespace t = playerTexts;

namespace {

void name(QWidget* widget, const char16_t* text)
{
    widget->setAccessibleName(QString::fromUtf16(text));
    widget->setToolTip(QString::fromUtf16(text));
}

} // namespace

PlayerTransportBar::PlayerTransportBar(VideoPlayer& player, VideoSurface* surface, QWidget* parent)
    : QWidget(parent)
    , player_(player)
{
    setObjectName(QStringLiteral("player.transport"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 6, 14, 6);
    row->setSpacing(10);

    playPause_ = new ui::SymbolButton(ui::Icon::playFill, 16, ui::Tone::primary, this);
    playPause_->setObjectName(QStringLiteral("player.playPause"));
    row->addWidget(playPause_);

    position_ = new QSlider(Qt::Horizontal, this);
    position_->setObjectName(QStringLiteral("player.position"));
    name(position_, t::position);
    position_->setRange(0, 0);
    row->addWidget(position_, 1);

    QFont figures = ui::fonts::callout();
    figures.setStyleHint(QFont::Monospace);
    figures.setFamilies({ QStringLiteral("monospace") });
    time_ = new ui::ToneLabel(QString(), ui::Tone::secondary, figures, this);
    time_->setObjectName(QStringLiteral("player.time"));
    // Read as what it shows ("00:01 / 00:04"), announced as it changes; "Time" says what it is.
    time_->setAccessibleDescription(QString::fromUtf16(t::time));
    row->addWidget(time_);

    mute_ = new ui::SymbolButton(ui::Icon::speakerWave2, 16, ui::Tone::secondary, this);
    mute_->setObjectName(QStringLiteral("player.mute"));
    row->addWidget(mute_);
    volume_ = new QSlider(Qt::Horizontal, this);
    volume_->setObjectName(QStringLiteral("player.volume"));
    name(volume_, t::volume);
    volume_->setRange(0, 100);
    volume_->setFixedWidth(80);
    row->addWidget(volume_);

    fullScreen_ = new ui::SymbolButton(ui::Icon::arrowUpLeftAndArrowDownRight, 16, ui::Tone::secondary, this);
    fullScreen_->setObjectName(QStringLiteral("player.fullScreen"));
    name(fullScreen_, t::fullScreen);
    row->addWidget(fullScreen_);
    fullScreen_->setEnabled(surface != nullptr);

    connect(playPause_, &QAbstractButton::clicked, this, [this] {
        if (player_.isPlaying())
            player_.pause();
        else
            player_.play();
    });
    connect(position_, &QSlider::sliderMoved, this, [this](int ms) { player_.seek(ms / 1000.0); });
    connect(position_, &QSlider::actionTriggered, this, [this](int action) {
        // Clicks and keys on the track move the player too, not only drags.
        if (action != QAbstractSlider::SliderMove)
            player_.seek(position_->sliderPosition() / 1000.0);
    });
    connect(mute_, &QAbstractButton::clicked, this, [this] { player_.setMuted(!player_.isMuted()); });
    connect(volume_, &QSlider::valueChanged, this, [this](int value) { player_.setVolume(value / 100.0); });
    if (surface)
        connect(fullScreen_, &QAbstractButton::clicked, surface, [surface] { surface->setFullScreenView(true); });

    connect(&player_, &VideoPlayer::positionChanged, this, &PlayerTransportBar::showPosition);
    connect(&player_, &VideoPlayer::durationChanged, this, [this] { showPosition(player_.position()); });
    connect(&player_, &VideoPlayer::playingChanged, this, &PlayerTransportBar::showPlaying);
    connect(&player_, &VideoPlayer::volumeChanged, this, &PlayerTransportBar::showVolume);
    showPosition(player_.position());
    showPlaying(player_.isPlaying());
    showVolume();
}

void PlayerTransportBar::showPosition(double seconds)
{
    const int total = int(std::lround(std::max(player_.duration(), 0.0) * 1000));
    position_->setRange(0, total);
    if (!position_->isSliderDown())
        position_->setValue(int(std::lround(seconds * 1000)));
    time_->setText(formatDuration(seconds) + QStringLiteral(" / ") + formatDuration(player_.duration()));
}

void PlayerTransportBar::showPlaying(bool playing)
{
    playPause_->setIcon(playing ? ui::Icon::pauseFill : ui::Icon::playFill);
    name(playPause_, playing ? t::pause : t::play);
}

void PlayerTransportBar::showVolume()
{
    const bool silent = player_.isMuted() || player_.volume() <= 0;
    mute_->setIcon(silent ? ui::Icon::speakerSlash : ui::Icon::speakerWave2);
    name(mute_, player_.isMuted() ? t::unmute : t::mute);
    const QSignalBlocker quiet(volume_);
    volume_->setValue(int(std::lround(player_.volume() * 100)));
}

} // namespace bastovin
