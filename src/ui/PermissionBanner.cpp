/*
 * Lays out a fixed warning: a symbol beside a column of title, explanation and a row of three
 * buttons. All of it is set up in the constructor and nothing changes afterwards. Clicks pass
 * straight through as the banner's own signals, so users of the banner need not know its buttons.
 */
#include "ui/PermissionBanner.h"

#include "ui/Fonts.h"
#include "ui/KitTexts.h"
#include "ui/SmallButton.h"
#include "ui/SymbolView.h"
#include "ui/ToneLabel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace bastovin::ui {

PermissionBanner::PermissionBanner(QWidget* parent)
    : BannerFrame(Tone::orange, parent)
    , requestAccess_(new SmallButton(texts::requestAccess))
    , openSettings_(new SmallButton(texts::openSettings))
    , relaunch_(new SmallButton(texts::relaunch))
{
    setObjectName(QStringLiteral("permissionBanner"));
    requestAccess_->setObjectName(QStringLiteral("permission.requestAccess"));
    openSettings_->setObjectName(QStringLiteral("permission.openSettings"));
    relaunch_->setObjectName(QStringLiteral("permission.relaunch"));
    // The same two texts as the visible labels, so assistive technology gets the whole message
    // from the banner itself.
    setAccessibleName(texts::screenRecordingOff);
    setAccessibleDescription(texts::screenRecordingExplanation);

    // The labels are locals, since their texts are never changed after this; the layouts put them
    // into the widget tree, which then owns them.
    auto* title = new ToneLabel(texts::screenRecordingOff, Tone::primary, fonts::headline());
    title->setWordWrap(true);
    auto* explanation = new ToneLabel(texts::screenRecordingExplanation, Tone::secondary, fonts::callout());
    explanation->setWordWrap(true);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(requestAccess_);
    buttons->addWidget(openSettings_);
    buttons->addWidget(relaunch_);
    // Takes up the spare width, so the buttons keep their size at the leading edge.
    buttons->addStretch();

    auto* column = new QVBoxLayout;
    column->setSpacing(6);
    column->addWidget(title);
    column->addWidget(explanation);
    column->addLayout(buttons);

    // Aligned to the top, so the symbol stays beside the title when the explanation wraps over
    // several lines.
    contentLayout()->addWidget(
        new SymbolView(Icon::lockShieldFill, fonts::symbolSize(fonts::title2()), Tone::orange), 0,
        Qt::AlignTop);
    contentLayout()->addLayout(column, 1);

    // Signal is connected to signal; the checked argument of clicked is dropped, as the banner's
    // signals take none.
    connect(requestAccess_, &QAbstractButton::clicked, this, &PermissionBanner::requestAccessClicked);
    connect(openSettings_, &QAbstractButton::clicked, this, &PermissionBanner::openSettingsClicked);
    connect(relaunch_, &QAbstractButton::clicked, this, &PermissionBanner::relaunchClicked);
}

} // namespace bastovin::ui
