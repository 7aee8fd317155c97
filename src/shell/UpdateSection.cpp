/*
 * Builds the update rows of the settings page once, in the constructor, and afterwards only
 * refreshes them. Clicks and channel picks go out to the manager; its change signals come back to
 * render(), which copies the mirrored state into the widgets again. With no manager or an empty
 * feed address the constructor stops after a notice, and neither the controls nor the connections
 * to render() exist. The manager is held by plain pointer, so it has to outlive the section's use
 * of it.
 */
#include "shell/UpdateSection.h"

#include "shell/SettingsTexts.h"
#include "shell/UpdateManager.h"
#include "ui/Fonts.h"
#include "ui/SegmentedPicker.h"
#include "ui/ToggleSwitch.h"
#include "ui/ToneLabel.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QPushButton>

namespace bastovin::shell {

namespace texts = settingstexts;

namespace {

QLabel* valueLabel(const QString& text)
{
    auto* label = new ui::ToneLabel(text, ui::Tone::secondary, ui::fonts::body());
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

ui::ToneLabel* footnote(const QString& text)
{
    auto* note = new ui::ToneLabel(text, ui::Tone::secondary, ui::fonts::caption());
    note->setWordWrap(true);
    return note;
}

} // namespace

UpdateSection::UpdateSection(UpdateManager* manager, AppVersion version, QWidget* parent)
    : SettingsSection(texts::updates, parent)
    , manager_(manager)
    , version_(manager ? AppVersion { manager->appVersion(), manager->appBuild() } : std::move(version))
{
    QLabel* versionLabel = valueLabel(versionText());
    versionLabel->setObjectName(QStringLiteral("updates.version"));
    addLabeledRow(texts::version, versionLabel);

    // The feed is asked for once, here, so one that turns up later does not bring the controls in.
    // Returning early leaves the control pointers null, and render() must not run on this path.
    if (!manager_ || manager_->feedURLString().isEmpty()) {
        ui::ToneLabel* unavailable = footnote(texts::checkingUnavailable);
        unavailable->setObjectName(QStringLiteral("updates.unavailable"));
        addRow(unavailable);
        return;
    }

    // Empty until the render() call at the end of the constructor fills it in.
    lastChecked_ = valueLabel({});
    lastChecked_->setObjectName(QStringLiteral("updates.lastChecked"));
    addLabeledRow(texts::lastChecked, lastChecked_);

    automaticChecks_ = new ui::ToggleSwitch(texts::checkAutomatically);
    automaticChecks_->setObjectName(QStringLiteral("updates.automaticChecks"));
    addRow(automaticChecks_);
    automaticInstall_ = new ui::ToggleSwitch(texts::installAutomatically);
    automaticInstall_->setObjectName(QStringLiteral("updates.automaticInstall"));
    addRow(automaticInstall_);
    // The switches show the checker's state: a click asks the checker, and the switch moves
    // when the checker says it changed.
    connect(automaticChecks_, &QAbstractButton::clicked, this, [this](bool on) {
        // By the time clicked arrives the button has already flipped itself, so it is first put
        // back to the mirrored state. If the checker does not take the change, no signal comes and
        // the switch is already right. setChecked() does not emit clicked, so this cannot trigger
        // itself.
        automaticChecks_->setChecked(manager_->automaticallyChecksForUpdates());
        manager_->setAutomaticallyChecksForUpdates(on);
    });
    connect(automaticInstall_, &QAbstractButton::clicked, this, [this](bool on) {
        automaticInstall_->setChecked(manager_->automaticallyDownloadsUpdates());
        manager_->setAutomaticallyDownloadsUpdates(on);
    });

    auto* channelRow = new QWidget;
    auto* channelLayout = new QVBoxLayout(channelRow);
    channelLayout->setContentsMargins(0, 0, 0, 0);
    channelLayout->setSpacing(6);
    auto* pickerLine = new QHBoxLayout;
    auto* channelName = new QLabel(texts::updateChannel, channelRow);
    channelName->setFont(ui::fonts::body());
    pickerLine->addWidget(channelName);
    pickerLine->addStretch(1);
    channel_ = new ui::SegmentedPicker(channelRow);
    channel_->setObjectName(QStringLiteral("updates.channel"));
    channel_->setAccessibleName(texts::updateChannel);
    // The order counts: index 0 is stable and 1 is beta, both in the handler below and in
    // render().
    channel_->setSegments({ { texts::stable, {}, {} }, { texts::beta, {}, {} } });
    channel_->setFixedWidth(180);
    pickerLine->addWidget(channel_);
    channelLayout->addLayout(pickerLine);
    ui::ToneLabel* note = footnote(channelNote(version_.version));
    note->setObjectName(QStringLiteral("updates.channelNote"));
    channelLayout->addWidget(note);
    addRow(channelRow);
    connect(channel_, &ui::SegmentedPicker::activated, this,
        [this](int index) { manager_->setChannel(index == 1 ? UpdateChannel::beta : UpdateChannel::stable); });

    check_ = new QPushButton(texts::checkForUpdates);
    check_->setObjectName(QStringLiteral("updates.check"));
    check_->setAccessibleName(texts::checkForUpdates);
    auto* checkRow = new QWidget;
    auto* checkLayout = new QHBoxLayout(checkRow);
    checkLayout->setContentsMargins(0, 0, 0, 0);
    checkLayout->addStretch(1);
    checkLayout->addWidget(check_);
    addRow(checkRow);
    connect(check_, &QPushButton::clicked, manager_, &UpdateManager::checkForUpdates);

    // The signals share one signature, so one loop can bind them, and each leads to a full
    // render(). They tell only later changes; the direct call after the loop supplies the first
    // state.
    for (auto changed : { &UpdateManager::canCheckForUpdatesChanged, &UpdateManager::automaticallyChecksForUpdatesChanged,
             &UpdateManager::automaticallyDownloadsUpdatesChanged, &UpdateManager::allowsAutomaticUpdatesChanged,
             &UpdateManager::lastUpdateCheckDateChanged, &UpdateManager::channelChanged })
        connect(manager_, changed, this, &UpdateSection::render);
    render();
}

QString UpdateSection::versionText() const
{
    return texts::versionAndBuild(version_.version, version_.build);
}

// Date and time are taken as the value carries them, with no time zone conversion.
QString UpdateSection::lastCheckedText(const std::optional<QDateTime>& date)
{
    if (!date)
        return texts::never;
    const QLocale locale;
    return locale.toString(date->date(), QLocale::ShortFormat) + u' '
        + locale.toString(date->time(), QLocale::ShortFormat);
}

// Matches the word in any case: "2.1 Beta 2" gets the running-beta note, "2.1" the ordinary one.
QString UpdateSection::channelNote(const QString& runningVersion)
{
    return runningVersion.contains(u"beta", Qt::CaseInsensitive) ? texts::runningBetaNote : texts::channelNote;
}

// Dereferences the controls without checking them, so it may run only once the constructor has
// made them all.
void UpdateSection::render()
{
    lastChecked_->setText(lastCheckedText(manager_->lastUpdateCheckDate()));
    automaticChecks_->setChecked(manager_->automaticallyChecksForUpdates());
    // Hidden when the checker does not allow automatic updates; with automatic checks merely off,
    // the switch stays visible but disabled and still shows its own state.
    automaticInstall_->setVisible(manager_->allowsAutomaticUpdates());
    automaticInstall_->setChecked(manager_->automaticallyDownloadsUpdates());
    automaticInstall_->setEnabled(manager_->automaticallyChecksForUpdates());
    channel_->setCurrentIndex(manager_->channel() == UpdateChannel::beta ? 1 : 0);
    check_->setEnabled(manager_->canCheckForUpdates());
}

} // namespace bastovin::shell
