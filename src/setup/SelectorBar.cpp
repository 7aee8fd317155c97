/*
 * Lays out a hint and three buttons on a painted capsule and passes their clicks on as signals.
 * The shadow is painted inside the widget, so the layout margins and paintEvent() both start from
 * shadowRoom(); if they disagreed, the contents would slip off the capsule. The hint is the one
 * part that can go: fitWidth() decides it from the width it is given.
 */
#include "setup/SelectorBar.h"

#include "setup/CropAccessibility.h"
#include "setup/CropTexts.h"
#include "ui/Fonts.h"
#include "ui/Shadows.h"
#include "ui/Theme.h"
#include "ui/ToneLabel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>

namespace bastovin::setup {

namespace {

constexpr int paddingX = 18;
constexpr int paddingY = 12;
constexpr int spacing = 12;
// The large control size: taller buttons with body text.
constexpr int buttonHeight = 30;

ui::shadows::Shadow capsuleShadow()
{
    return { QColor::fromRgbF(0, 0, 0, 0.33), 12, {} };
}

QPushButton* largeButton(const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setFont(ui::fonts::body());
    button->setMinimumHeight(buttonHeight);
    button->setAutoDefault(false);
    // The panel holds the keyboard for Return and Escape; the buttons take clicks only.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

int SelectorBar::shadowRoom()
{
    const QMargins reach = ui::shadows::reach(capsuleShadow());
    // The widest side serves for all four, so the capsule stays centred in the widget even with a
    // shadow that falls to one side.
    return std::max({ reach.left(), reach.top(), reach.right(), reach.bottom() });
}

SelectorBar::SelectorBar(QWidget* parent)
    : QWidget(parent)
    , hint_(new ui::ToneLabel(croptexts::selectorHint, ui::Tone::secondary, ui::fonts::callout(), this))
    , fullWindow_(largeButton(croptexts::fullWindow, this))
    , cancel_(largeButton(croptexts::cancel, this))
    , confirm_(largeButton(croptexts::confirm, this))
{
    installCropAccessibility();
    setAccessibleName(croptexts::selectorControls);
    confirm_->setDefault(true);
    auto* row = new QHBoxLayout(this);
    const int room = shadowRoom();
    row->setContentsMargins(room + paddingX, room + paddingY, room + paddingX, room + paddingY);
    row->setSpacing(spacing);
    row->addWidget(hint_);
    row->addWidget(fullWindow_);
    row->addWidget(cancel_);
    row->addWidget(confirm_);
    connect(fullWindow_, &QPushButton::clicked, this, &SelectorBar::fullWindowClicked);
    connect(cancel_, &QPushButton::clicked, this, &SelectorBar::cancelClicked);
    connect(confirm_, &QPushButton::clicked, this, &SelectorBar::confirmClicked);
}

void SelectorBar::fitWidth(int width)
{
    // A hidden widget drops out of the layout's size hint, so the hint must be back before
    // measuring. Without this, a bar narrowed once would not regain it when given more width.
    hint_->show();
    if (sizeHint().width() > width)
        hint_->hide();
}

void SelectorBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int room = shadowRoom();
    const QRectF capsule = QRectF(rect()).adjusted(room, room, -room, -room);
    // Half the height turns the ends into half circles: a capsule 54 high gets a radius of 27.
    const qreal radius = capsule.height() / 2;
    ui::shadows::paintRoundedRect(painter, capsule, radius, capsuleShadow());
    painter.setPen(QPen(ui::theme::withOpacity(ui::theme::primary(palette()), 0.10), 1));
    painter.setBrush(ui::theme::material(palette(), 0.94));
    // The half-pixel inset puts the one-pixel outline wholly inside the capsule; on the edge
    // itself it would smear over two pixel rows.
    painter.drawRoundedRect(capsule.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

} // namespace bastovin::setup
