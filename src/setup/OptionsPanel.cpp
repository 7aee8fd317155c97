/*
 * Stacks the tab bar, a scroll area with four cards, and the record bar in one column, and shows
 * one card at a time. A tab change arrives from the bar as currentChanged and goes to showTab(),
 * which can also be called directly; both ways leave bar and cards in agreement. The recorder's
 * state changes drive refreshEnabled().
 */
#include "setup/OptionsPanel.h"

#include "setup/AreaTab.h"
#include "setup/CaptureTab.h"
#include "setup/FrameTab.h"
#include "setup/OptionRows.h"
#include "setup/RecordBar.h"
#include "ui/CardFrame.h"
#include "workflow/RecorderViewModel.h"

#include <QFrame>
#include <QScrollArea>
#include <QVBoxLayout>

namespace bastovin::setup {

namespace {

// The new card becomes the content's parent and so deletes it; pointers the caller holds to the
// content stay valid as long as the card.
ui::CardFrame* cardAround(QWidget* content, QWidget* parent)
{
    auto* card = new ui::CardFrame(14, parent);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(14, 14, 14, 14);
    content->setParent(card);
    layout->addWidget(content);
    return card;
}

} // namespace

OptionsPanel::OptionsPanel(RecordStepServices services, QWidget* parent)
    : QWidget(parent)
    , services_(std::move(services))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* barBox = new QVBoxLayout;
    barBox->setContentsMargins(14, 14, 14, 4);
    tabBar_ = new OptionTabBar(this);
    barBox->addWidget(tabBar_);
    column->addLayout(barBox);

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("options.scroll"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget(scroll_);
    content->setAutoFillBackground(false);
    auto* cards = new QVBoxLayout(content);
    cards->setContentsMargins(14, 14, 14, 14);
    // The tabs get the member, because the constructor's parameter has already been moved from.
    area_ = new AreaTab(services_, content);
    frame_ = new FrameTab(services_, content);
    capture_ = new CaptureTab(services_, content);
    camera_ = new CameraTab(services_, content);
    // Must follow OptionTab's order, since showTab() and card() index cards_ with int(tab).
    for (QWidget* tab : std::initializer_list<QWidget*> { area_, frame_, capture_, camera_ }) {
        ui::CardFrame* card = cardAround(tab, content);
        cards_ << card;
        cards->addWidget(card);
    }
    // Takes up the spare height, so a short card stays at the top.
    cards->addStretch(1);
    scroll_->setWidget(content);
    column->addWidget(scroll_, 1);

    column->addWidget(divider(this));
    // The bar pads itself; the panel adds no padding of its own around it.
    bar_ = new RecordBar(services_, this);
    column->addWidget(bar_);

    connect(tabBar_, &OptionTabBar::currentChanged, this, &OptionsPanel::showTab);
    connect(services_.recorder, &RecorderViewModel::stateChanged, this, &OptionsPanel::refreshEnabled);
    // The bar already starts at area and sends no signal for it, so this direct call is what hides
    // the other three cards.
    showTab(OptionTab::area);
    refreshEnabled();
}

void OptionsPanel::showTab(OptionTab tab)
{
    // When the tab differs, this emits currentChanged and enters showTab() a second time. That
    // inner call finds the bar up to date and sets the cards; the loop below then repeats the same
    // result.
    tabBar_->setCurrent(tab);
    for (int i = 0; i < cards_.size(); ++i)
        cards_[i]->setVisible(i == int(tab));
}

ui::CardFrame* OptionsPanel::card(OptionTab tab) const
{
    return cards_[int(tab)];
}

void OptionsPanel::refreshEnabled()
{
    const bool idle = services_.recorder->state().is(RecorderState::Kind::idle);
    card(OptionTab::frame)->setEnabled(idle);
    card(OptionTab::camera)->setEnabled(idle);
}

} // namespace bastovin::setup
