/*
 * Builds the page on which a browser tab is chosen and keeps it in step with the window catalogue
 * and the tab recorder. The constructor creates the header, four alternative middle faces and the
 * footer, connects the change signals, then runs the refresh methods once for the starting state.
 * After that the data flows one way: a signal arrives, and a refresh method reads the source again
 * and updates its widgets. Clicks go the other way, as calls to the catalogue or the recorder, and
 * do not change the page directly. Cards are kept by tab id, so a new listing reuses those whose
 * tabs are still there.
 */
#include "setup/TabStepView.h"

#include "platform/browser/BrowserFamily.h"
#include "setup/PageScroll.h"
#include "setup/SetupTexts.h"
#include "setup/TabCard.h"
#include "setup/WindowPickerRules.h"
#include "setup/WindowPicture.h"
#include "workflow/RecorderTabs.h"
#include "ui/AdaptiveGridLayout.h"
#include "ui/AppIconCache.h"
#include "ui/CardFrame.h"
#include "ui/Fonts.h"
#include "ui/Icons.h"
#include "ui/PlainText.h"
#include "ui/SmallButton.h"
#include "ui/Spinner.h"
#include "ui/SymbolView.h"
#include "ui/Theme.h"
#include "ui/ToneLabel.h"
#include "workflow/Detach.h"
#include "workflow/RecorderWindows.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QVBoxLayout>

namespace bastovin::setup {

using namespace bastovin::ui;

namespace {

// The width of the content itself; the host is allowed the padding on top, 980 + 2 × 24 = 1028.
constexpr int columnWidth = 980;
constexpr int padding = 24;

// How far the cards' shadows reach past their sides.
constexpr int shadowRoom = 8;

// Gives back the side room the column gives up for shadows: 24 - 8 in the column plus 8 here puts
// the content at 24 again.
QWidget* inset(QWidget* content)
{
    auto* holder = new QWidget;
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(shadowRoom, 0, shadowRoom, 0);
    row->addWidget(content);
    return holder;
}

// A command to copy: monospaced, selectable, on a quiet rounded ground.
class CommandLabel : public QLabel {
public:
    explicit CommandLabel(QWidget* parent)
        : QLabel(parent)
    {
        setTextFormat(Qt::PlainText); // a path of the user's folders
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        // The fixed-width system font comes with its own size; taking the callout's pixel size
        // makes the command match the text above it.
        mono.setPixelSize(fonts::callout().pixelSize());
        setFont(mono);
        setWordWrap(true);
        setContentsMargins(10, 7, 10, 7);
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        setCursor(Qt::IBeamCursor);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        {
            // The inner scope ends this painter before QLabel opens its own on the same widget;
            // two active painters on one widget are not allowed. The ground goes first so that the
            // text lies on top.
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(theme::quaternaryFill(palette()));
            painter.drawRoundedRect(QRectF(rect()), 6, 6);
        }
        QLabel::paintEvent(event);
    }
};

// The buttons of the footer, a size up from the ordinary ones.
void makeLarge(QPushButton* button)
{
    button->setFont(fonts::body());
    button->setMinimumHeight(30);
    // In a dialog, an auto-default button takes over the Return key when it gets the focus;
    // turning that off leaves it to the button set as default.
    button->setAutoDefault(false);
}

} // namespace

// Both sources are held by reference and must outlive the view. The widgets come first, then the
// connections, then the first refresh, because the refresh methods use the widgets without
// checking them for null.
TabStepView::TabStepView(RecorderWindows& catalogue, RecorderTabs& tabs, QWidget* parent)
    : QWidget(parent)
    , catalogue_(catalogue)
    , browserTabs_(tabs)
{
    setObjectName(QStringLiteral("page.tab"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    auto* content = new QWidget;
    auto* centring = new QHBoxLayout(content);
    centring->setContentsMargins(0, 0, 0, 0);
    centring->setSpacing(0);
    auto* columnHost = new QWidget(content);
    columnHost->setMaximumWidth(columnWidth + 2 * padding);
    centring->addStretch(1);
    // A stretch of 1000 against 1 on either side gives the column nearly the whole width until it
    // reaches its maximum; beyond that the surplus goes to the sides and centres it.
    centring->addWidget(columnHost, 1000);
    centring->addStretch(1);

    // The column keeps room at its sides for the cards' shadows; everything else stands in by
    // as much.
    auto* column = new QVBoxLayout(columnHost);
    column->setContentsMargins(padding - shadowRoom, padding, padding - shadowRoom, padding);
    column->setSpacing(20);
    column->addWidget(inset(buildHeader()));
    permission_ = inset(buildPermissionCard());
    unavailable_ = inset(buildUnavailableCard());
    loading_ = inset(buildLoading());
    tabs_ = buildTabs();
    // The four faces share one place in the column: refreshArea shows one and hides the others,
    // and a hidden widget takes no room in a layout.
    for (QWidget* face : { permission_, unavailable_, loading_, tabs_ })
        column->addWidget(face);
    column->addWidget(inset(buildFooter()));
    // Takes up the spare height, so a short page stays at the top and its sections aren't spread
    // out.
    column->addStretch(1);

    outer->addWidget(pageScroll(content, QStringLiteral("tabStep.scroll"), this));

    connect(&catalogue_, &RecorderWindows::windowsChanged, this, &TabStepView::refreshHeader);
    connect(&catalogue_, &RecorderWindows::selectedWindowIDChanged, this, &TabStepView::refreshHeader);
    // This signal names one window; pictures of windows other than the chosen one don't concern
    // the header.
    connect(&catalogue_, &RecorderWindows::thumbnailChanged, this, [this](quint32 id) {
        if (catalogue_.selectedWindowID() == id)
            refreshHeader();
    });
    connect(&catalogue_, &RecorderWindows::thumbnailsChanged, this, &TabStepView::refreshHeader);
    connect(&browserTabs_, &RecorderTabs::tabsStateChanged, this, &TabStepView::refreshArea);
    // A new listing matters twice: whether there is one decides the face, and its content decides
    // the cards.
    connect(&browserTabs_, &RecorderTabs::chromeTabsChanged, this, &TabStepView::refreshArea);
    connect(&browserTabs_, &RecorderTabs::chromeTabsChanged, this, &TabStepView::refreshCards);
    connect(&browserTabs_, &RecorderTabs::tabThumbnailsChanged, this, &TabStepView::refreshThumbnails);
    // The cards are gone through again to move the busy spinner to the tab being switched to.
    connect(&browserTabs_, &RecorderTabs::activatingTabIDChanged, this, &TabStepView::refreshCards);
    connect(&browserTabs_, &RecorderTabs::activatingTabIDChanged, this, &TabStepView::refreshEnabling);
    connect(&browserTabs_, &RecorderTabs::isCapturingTabPreviewsChanged, this, &TabStepView::refreshEnabling);
    connect(&browserTabs_, &RecorderTabs::tabPreviewProgressChanged, this, &TabStepView::refreshProgress);

    // Signals report later changes only, so the state that already exists has to be read once
    // here.
    refreshHeader();
    refreshCards();
    refreshArea();
    refreshProgress();
    refreshEnabling();
}

QWidget* TabStepView::buildHeader()
{
    header_ = new QWidget;
    header_->setObjectName(QStringLiteral("tabStep.header"));
    auto* row = new QHBoxLayout(header_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    picture_ = new WindowPicture(QSize(168, 105), header_);
    row->addWidget(picture_, 0, Qt::AlignVCenter);

    auto* words = new QVBoxLayout;
    words->setSpacing(4);
    words->addStretch(1);
    auto* title = new QLabel(texts::whichTab, header_);
    title->setFont(fonts::title2());
    words->addWidget(title);
    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(6);
    appIcon_ = new QLabel(header_);
    appIcon_->setFixedSize(16, 16);
    nameRow->addWidget(appIcon_);
    windowName_ = new ToneLabel(QString(), Tone::secondary, fonts::body(), header_);
    windowName_->setObjectName(QStringLiteral("tabStep.windowName"));
    // The label's preferred width is ignored, so a long window title can't force the page wider;
    // it gets what the icon leaves of the row.
    windowName_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    nameRow->addWidget(windowName_, 1);
    words->addLayout(nameRow);
    auto* hint = new ToneLabel(texts::whichTabHint, Tone::secondary, fonts::callout(), header_);
    hint->setWordWrap(true);
    words->addWidget(hint);
    words->addStretch(1);
    row->addLayout(words, 1);
    return header_;
}

// The explanation is fixed here, while the title and the command depend on the chosen browser and
// are filled in by refreshHeader.
QWidget* TabStepView::buildPermissionCard()
{
    auto* card = new CardFrame(14);
    card->setObjectName(QStringLiteral("tabStep.permission"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);

    auto* label = new QHBoxLayout;
    label->setSpacing(6);
    label->addWidget(
        new SymbolView(Icon::lockShield, fonts::symbolSize(fonts::headline()), Tone::primary, card));
    permissionTitle_ = new QLabel(card);
    permissionTitle_->setFont(fonts::headline());
    label->addWidget(permissionTitle_, 1);
    column->addLayout(label);

    permissionText_ = new ToneLabel(browser::browserText(browser::BrowserText::NotAuthorizedHelp),
        Tone::secondary, fonts::callout(), card);
    permissionText_->setWordWrap(true);
    column->addWidget(permissionText_);

    // The command that starts the browser so we can reach it, to copy.
    commandLine_ = new CommandLabel(card);
    commandLine_->setObjectName(QStringLiteral("tabStep.commandLine"));
    column->addWidget(commandLine_);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    allow_ = new QPushButton(texts::lookAgain, card);
    allow_->setObjectName(QStringLiteral("tabStep.allow"));
    allow_->setAutoDefault(false);
    // The click starts the listing and doesn't wait for it; the outcome reaches the page through
    // the recorder's signals.
    connect(allow_, &QPushButton::clicked, this, [this] { detach(browserTabs_.loadTabs()); });
    buttons->addWidget(allow_);
    help_ = new QPushButton(texts::showHelp, card);
    help_->setObjectName(QStringLiteral("tabStep.help"));
    help_->setAutoDefault(false);
    connect(help_, &QPushButton::clicked, this, [this] { browserTabs_.openAutomationSettings(); });
    buttons->addWidget(help_);
    buttons->addStretch(1);
    column->addLayout(buttons);
    return card;
}

QWidget* TabStepView::buildUnavailableCard()
{
    auto* card = new CardFrame(14);
    card->setObjectName(QStringLiteral("tabStep.unavailable"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 16, 16, 16);
    unavailableText_ = new ToneLabel(QString(), Tone::secondary, fonts::body(), card);
    unavailableText_->setWordWrap(true);
    // Lets the user select the reason and copy it.
    unavailableText_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(unavailableText_);
    return card;
}

QWidget* TabStepView::buildLoading()
{
    auto* loading = new QWidget;
    loading->setObjectName(QStringLiteral("tabStep.loading"));
    loading->setMinimumHeight(120);
    auto* row = new QHBoxLayout(loading);
    row->setSpacing(10);
    row->addStretch(1);
    row->addWidget(new Spinner(16, loading));
    row->addWidget(new ToneLabel(texts::loadingTabs, Tone::secondary, fonts::body(), loading));
    row->addStretch(1);
    return loading;
}

QWidget* TabStepView::buildTabs()
{
    auto* tabs = new QWidget;
    tabs->setObjectName(QStringLiteral("tabStep.tabs"));
    auto* column = new QVBoxLayout(tabs);
    column->setContentsMargins(shadowRoom, 0, shadowRoom, 0);
    column->setSpacing(12);

    auto* bar = new QHBoxLayout;
    bar->setSpacing(8);
    count_ = new QLabel(tabs);
    count_->setObjectName(QStringLiteral("tabStep.count"));
    count_->setFont(fonts::headline());
    bar->addWidget(count_);
    bar->addStretch(1);

    // Shares the bar with the preview and reload buttons; refreshProgress shows either this row or
    // those two.
    progress_ = new QWidget(tabs);
    progress_->setObjectName(QStringLiteral("tabStep.progress"));
    auto* progressRow = new QHBoxLayout(progress_);
    progressRow->setContentsMargins(0, 0, 0, 0);
    progressRow->setSpacing(6);
    progressRow->addWidget(new Spinner(12, progress_));
    progressText_ = new ToneLabel(QString(), Tone::secondary, fonts::caption(), progress_);
    progressRow->addWidget(progressText_);
    bar->addWidget(progress_);

    preview_ = new SmallButton(texts::previewAllTabs, tabs);
    preview_->setObjectName(QStringLiteral("tabStep.preview"));
    preview_->setSymbol(Icon::photoOnRectangleAngled);
    preview_->setToolTip(texts::previewAllTabsTip);
    connect(preview_, &QAbstractButton::clicked, this, [this] { detach(browserTabs_.captureTabPreviews()); });
    bar->addWidget(preview_);
    reload_ = new SmallButton(QString(), tabs);
    reload_->setObjectName(QStringLiteral("tabStep.reload"));
    reload_->setSymbol(Icon::arrowClockwise);
    // The button has a symbol but no text, so the tool tip and the accessible name have to say
    // what it does.
    reload_->setToolTip(texts::reloadTabs);
    reload_->setAccessibleName(texts::reloadTabs);
    // The bar keeps its height when the progress takes the buttons' place.
    progress_->setMinimumHeight(preview_->sizeHint().height());
    connect(reload_, &QAbstractButton::clicked, this, [this] { detach(browserTabs_.loadTabs()); });
    bar->addWidget(reload_);
    column->addLayout(bar);

    grid_ = new AdaptiveGridLayout(200, 300, 14, 14);
    // A card's widget is larger than the card by its shadow margins, so the grid is told about
    // them.
    grid_->setItemBleed(TabCard::shadowMargins());
    column->addLayout(grid_);

    // Left empty here because the wording depends on the browser; refreshHeader sets it.
    note_ = new ToneLabel(QString(), Tone::secondary, fonts::caption(), tabs);
    note_->setWordWrap(true);
    column->addWidget(note_);
    return tabs;
}

QWidget* TabStepView::buildFooter()
{
    auto* footer = new QWidget;
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    back_ = new QPushButton(icons::icon(Icon::chevronLeft), texts::back, footer);
    back_->setObjectName(QStringLiteral("tabStep.back"));
    makeLarge(back_);
    connect(back_, &QPushButton::clicked, this, [this] { catalogue_.goBack(); });
    row->addWidget(back_);
    row->addStretch(1);
    useCurrent_ = new QPushButton(icons::icon(Icon::chevronRight, Qt::white), texts::useCurrentTab, footer);
    useCurrent_->setObjectName(QStringLiteral("tabStep.useCurrent"));
    // The chevron after the text; the accent face of the default button.
    useCurrent_->setLayoutDirection(Qt::RightToLeft);
    makeLarge(useCurrent_);
    useCurrent_->setDefault(true);
    // Goes straight to the options step without asking for a tab switch, so the browser window
    // stays on the tab it shows.
    connect(useCurrent_, &QPushButton::clicked, this, [this] { catalogue_.setStep(RecorderStep::options); });
    row->addWidget(useCurrent_);
    return footer;
}

// Updates everything that depends on the chosen window, including texts outside the header: the
// permission card's title and command, and the note under the cards.
void TabStepView::refreshHeader()
{
    const auto window = catalogue_.selectedWindow();
    header_->setVisible(window.has_value());
    // Without a window the id is empty, and the texts below are still set from it so that they
    // don't go on naming the previous browser.
    const QString bundleID = window ? window->bundleID : QString();
    const browser::BrowserNaming naming = browser::browserNaming(bundleID);
    permissionTitle_->setText(texts::allowControl(naming));
    commandLine_->setText(browser::debuggingCommandLine(bundleID));
    // When there is no command for this browser the label is hidden, or its painted ground would
    // remain as an empty box.
    commandLine_->setVisible(!commandLine_->text().isEmpty());
    note_->setText(texts::previewNote(naming));
    // The header is already hidden at this point, so its old picture, icon and name can stay as
    // they are.
    if (!window)
        return;
    // A window without a thumbnail yet yields an empty picture, which also clears the one of the
    // window chosen before.
    picture_->setPicture(catalogue_.thumbnails().value(window->id));
    appIcon_->setPixmap(AppIconCache::shared().icon(*window).pixmap(QSize(16, 16), devicePixelRatioF()));
    const QString name = window->displayTitle();
    windowName_->setText(name);
    windowName_->setToolTip(ui::plainToolTip(name));
}

void TabStepView::refreshArea()
{
    // What counts is that a listing exists, not that it has tabs: a reload with a listing at hand
    // keeps the tabs face, while the same state without one shows the loading face.
    area_ = tabAreaFor(browserTabs_.tabsState(), browserTabs_.chromeTabs().has_value());
    permission_->setVisible(area_ == TabArea::permission);
    unavailable_->setVisible(area_ == TabArea::unavailable);
    loading_->setVisible(area_ == TabArea::loading);
    tabs_->setVisible(area_ == TabArea::tabs);
    // Set in every state; the text is seen only while its card is shown.
    unavailableText_->setText(browserTabs_.tabsState().reason);
}

// Brings the cards in line with the listing. With A, B, C shown and C, A, D listed, C and A are
// reused, D is created, the grid is refilled in the new order and B is deleted. Without a listing
// the loop is skipped and the existing cards are removed.
void TabStepView::refreshCards()
{
    QList<TabCard*> ordered;
    QSet<QString> listed;
    if (const auto& window = browserTabs_.chromeTabs()) {
        for (const auto& tab : window->tabs) {
            TabCard* card = cardsByID_.value(tab.id);
            if (!card) {
                card = new TabCard(tabs_);
                card->setObjectName(QStringLiteral("tabCard.") + tab.id);
                // The id is copied into the handler because the loop's tab belongs to a listing
                // that may be replaced before the click.
                connect(card, &QAbstractButton::clicked, this, [this, id = tab.id] { activate(id); });
                cardsByID_.insert(tab.id, card);
            }
            card->setTab(tab);
            // While no tab is being switched to, the optional is empty and equals no id, so the
            // card is not busy.
            card->setBusy(browserTabs_.activatingTabID() == tab.id);
            ordered.append(card);
            listed.insert(tab.id);
        }
    }
    count_->setText(texts::openTabs(ordered.size()));
    // Compares the card pointers in order. A changed title or address leaves them the same, so the
    // grid is rebuilt only when tabs come, go or move.
    if (ordered != shownCards_) {
        // takeAt hands over the layout item and deleting it leaves the card alive, so a card that
        // is still listed can be added again.
        while (QLayoutItem* item = grid_->takeAt(0))
            delete item;
        for (TabCard* card : ordered) {
            grid_->addWidget(card);
            card->show();
        }
        // Replaced before the unlisted cards are deleted below; the other refresh methods walk
        // this list and must not meet a deleted card.
        shownCards_ = ordered;
    }
    for (auto it = cardsByID_.begin(); it != cardsByID_.end();) {
        if (listed.contains(it.key())) {
            ++it;
        } else {
            delete it.value();
            // erase returns the entry after the removed one, so the iterator is advanced by hand
            // only when a card is kept.
            it = cardsByID_.erase(it);
        }
    }
    // Cards made just now have neither a preview nor the right enabled state, and no signal need
    // follow to give them one.
    refreshThumbnails();
    refreshEnabling();
}

void TabStepView::refreshThumbnails()
{
    // Previews are filed under the tab's preview key, not its id. A key with no entry gives a null
    // image, and the card then shows its globe.
    const auto& thumbnails = browserTabs_.tabThumbnails();
    for (TabCard* card : std::as_const(shownCards_))
        card->setThumbnail(thumbnails.value(card->tab().previewKey()));
}

// The recorder's progress is an optional: while it holds a value the spinner and the count stand
// in for both buttons, so neither another capture nor a reload can be started from the bar.
void TabStepView::refreshProgress()
{
    const auto& progress = browserTabs_.tabPreviewProgress();
    progressText_->setText(progress ? texts::capturingTabs(progress->done, progress->total) : QString());
    progress_->setVisible(progress.has_value());
    preview_->setVisible(!progress);
    reload_->setVisible(!progress);
}

void TabStepView::refreshEnabling()
{
    const bool activating = browserTabs_.activatingTabID().has_value();
    // Cards are locked during a switch and during a capture, so a click can't start a switch in
    // the middle of either. The footer's button is locked during a switch alone and stays usable
    // while previews are taken.
    const bool cardsEnabled = !activating && !browserTabs_.isCapturingTabPreviews();
    for (TabCard* card : std::as_const(shownCards_))
        card->setEnabled(cardsEnabled);
    useCurrent_->setEnabled(!activating);
}

// Looks the id up again and passes the listed tab on. If the listing is gone or no longer has the
// id, the click does nothing.
void TabStepView::activate(const QString& tabID)
{
    // The tab as the recorder lists it now: the card may have been kept through a new listing.
    const auto& window = browserTabs_.chromeTabs();
    if (!window)
        return;
    for (const auto& tab : window->tabs)
        if (tab.id == tabID) {
            detach(browserTabs_.activateTab(tab));
            return;
        }
}

bool TabStepView::showsHeader() const
{
    // isHidden reports the header's own flag, whereas isVisible would be false as long as the page
    // itself is not on screen.
    return !header_->isHidden();
}

QString TabStepView::countText() const
{
    return count_->text();
}

QString TabStepView::progressText() const
{
    // The text counts only while its row is not hidden, and this too can be asked before the page
    // is shown.
    return progress_->isHidden() ? QString() : progressText_->text();
}

QString TabStepView::unavailableText() const
{
    return unavailableText_->text();
}

QString TabStepView::permissionText() const
{
    return permissionText_->text();
}

QAbstractButton* TabStepView::previewButton() const
{
    return preview_;
}

QAbstractButton* TabStepView::reloadButton() const
{
    return reload_;
}

} // namespace bastovin::setup
