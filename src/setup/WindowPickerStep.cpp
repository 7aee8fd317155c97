/*
 * Runs the page on which a window is picked for recording: category chips and a search field on
 * top, and below them either sections of window cards or an empty state. The catalogue owns the
 * windows, the thumbnails, the selection and the category on show, while the stored category lives
 * in the settings. Changes to the list, the category or the search text lead to rebuild(), which
 * filters and groups the windows through the picker rules and hands cards to the sections.
 * Selection, recorder state and thumbnails have lighter paths that touch existing cards without
 * regrouping. Cards are kept by window id across rebuilds, so a card hidden by a search can be
 * shown again as it is.
 */
#include "setup/WindowPickerStep.h"

#include "model/SettingsKeys.h"
#include "model/SettingsStore.h"
#include "setup/PageScroll.h"
#include "setup/SetupTexts.h"
#include "setup/WindowPickerRules.h"
#include "setup/WindowSectionView.h"
#include "ui/AppCategoryLook.h"
#include "ui/AppIconCache.h"
#include "ui/CategoryChip.h"
#include "ui/ChipStrip.h"
#include "ui/Fonts.h"
#include "ui/SearchField.h"
#include "ui/SymbolView.h"
#include "ui/ToneLabel.h"
#include "ui/WindowCard.h"
#include "workflow/Detach.h"
#include "workflow/RecorderViewModel.h"
#include "workflow/RecorderWindows.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>
#include <utility>

namespace bastovin::setup {

using ui::WindowCard;

namespace {

WindowCard::Whereabouts whereaboutsOf(const CaptureWindow& window)
{
    // Being on screen is tested first and wins over the minimized flag; a window that is neither
    // on screen nor minimized counts as being on another workspace.
    if (window.isOnScreen)
        return WindowCard::Whereabouts::onScreen;
    return window.isMinimized ? WindowCard::Whereabouts::minimized : WindowCard::Whereabouts::otherWorkspace;
}

} // namespace

// The widgets are all built before the closing rebuild(), which reads the search field and writes
// to the chips, the sections, the empty state and the scroll area. That first call also fills the
// page from whatever the catalogue already holds, without waiting for a signal.
WindowPickerStep::WindowPickerStep(RecorderViewModel& recorder, SettingsStore& settings, QWidget* parent)
    : QWidget(parent)
    , recorder_(recorder)
    , settings_(settings)
{
    setObjectName(QStringLiteral("page.window"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());

    // The empty state and the scroll area take the same stretch in the column, and rebuild() shows
    // exactly one of them, so whichever is visible fills the space under the header.
    emptyState_ = buildEmptyState();
    column->addWidget(emptyState_, 1);

    auto* content = new QWidget;
    sectionsLayout_ = new QVBoxLayout(content);
    sectionsLayout_->setContentsMargins(0, 18, 0, 18);
    sectionsLayout_->setSpacing(26);
    // Sections are made once and then only filled, shown or hidden. All gets none, since it is a
    // filter, so its slot holds no section and the loops over sections_ test for null.
    for (const AppCategory category : allCases<AppCategory>()) {
        if (category == AppCategory::all)
            continue;
        auto* section = new WindowSectionView(category, content);
        section->hide();
        sections_[caseIndex(category)] = section;
        sectionsLayout_->addWidget(section);
    }
    sectionsLayout_->addStretch(1);
    scroll_ = pageScroll(content, QStringLiteral("windowPicker.cards"), this);
    column->addWidget(scroll_, 1);

    connect(&recorder_.catalogue(), &RecorderWindows::windowsChanged, this, &WindowPickerStep::rebuild);
    connect(&recorder_.catalogue(), &RecorderWindows::thumbnailChanged, this, &WindowPickerStep::refreshThumbnail);
    // This signal names no window, so every card is checked; refreshThumbnail() returns early for
    // those whose picture is the same.
    connect(&recorder_.catalogue(), &RecorderWindows::thumbnailsChanged, this, [this] {
        for (auto it = cards_.cbegin(); it != cards_.cend(); ++it)
            refreshThumbnail(it.key());
    });
    connect(&recorder_.catalogue(), &RecorderWindows::selectedWindowIDChanged, this, &WindowPickerStep::refreshSelection);
    connect(&recorder_, &RecorderViewModel::stateChanged, this, &WindowPickerStep::refreshDimming);
    // choose() and listed() don't rebuild the page themselves; a change of category reaches it
    // through this signal.
    connect(&recorder_.catalogue(), &RecorderWindows::shownCategoryChanged, this, &WindowPickerStep::rebuild);
    connect(search_, &ui::SearchField::textChanged, this, &WindowPickerStep::rebuild);
    rebuild();
}

QWidget* WindowPickerStep::buildHeader()
{
    auto* header = new QWidget(this);
    auto* column = new QVBoxLayout(header);
    column->setContentsMargins(24, 20, 24, 4);
    column->setSpacing(12);

    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    auto* title = new QLabel(texts::chooseWindow, header);
    title->setFont(ui::fonts::title2());
    titles->addWidget(title);
    auto* hint = new ui::ToneLabel(texts::chooseWindowHint, ui::Tone::secondary, ui::fonts::body(), header);
    hint->setWordWrap(true);
    titles->addWidget(hint);
    column->addLayout(titles);

    auto* chipRow = new QWidget;
    auto* chips = new QHBoxLayout(chipRow);
    chips->setContentsMargins(0, 2, 0, 2);
    chips->setSpacing(8);
    // Unlike the sections, the chips include All. Every chip exists from the start, and
    // refreshChips() decides which are visible.
    for (const AppCategory category : allCases<AppCategory>()) {
        auto* chip = new ui::CategoryChip(category, chipRow);
        chip->setObjectName(QStringLiteral("chip.") + rawValue(category));
        connect(chip, &QAbstractButton::clicked, this, [this, category] { choose(category); });
        chips_[caseIndex(category)] = chip;
        chips->addWidget(chip);
    }
    chips->addStretch(1);

    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(new ui::ChipStrip(chipRow, header), 1);
    search_ = new ui::SearchField(texts::searchWindows, 150, header);
    search_->setObjectName(QStringLiteral("windowPicker.search"));
    row->addWidget(search_, 0, Qt::AlignVCenter);
    column->addLayout(row);
    return header;
}

QWidget* WindowPickerStep::buildEmptyState()
{
    auto* empty = new QWidget(this);
    empty->setObjectName(QStringLiteral("windowPicker.empty"));
    auto* column = new QVBoxLayout(empty);
    column->setContentsMargins(24, 18, 24, 18);
    column->setSpacing(14);
    column->addStretch(1);

    emptySymbol_ = new ui::SymbolView(ui::Icon::globe, 44, ui::Tone::secondary, empty);
    column->addWidget(emptySymbol_, 0, Qt::AlignHCenter);
    emptyHeadline_ = new QLabel(empty);
    emptyHeadline_->setFont(ui::fonts::weighted(ui::fonts::title3(), QFont::DemiBold));
    emptyHeadline_->setAlignment(Qt::AlignCenter);
    column->addWidget(emptyHeadline_);
    emptyExplanation_ = new ui::ToneLabel(QString(), ui::Tone::secondary, ui::fonts::body(), empty);
    emptyExplanation_->setAlignment(Qt::AlignCenter);
    emptyExplanation_->setWordWrap(true);
    column->addWidget(emptyExplanation_);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    showAll_ = new QPushButton(texts::showAllWindows, empty);
    showAll_->setObjectName(QStringLiteral("windowPicker.showAll"));
    // Going through choose() stores All as the user's category, whereas listed() shows All without
    // touching the setting.
    connect(showAll_, &QPushButton::clicked, this, [this] { choose(AppCategory::all); });
    buttons->addWidget(showAll_);
    emptyRefresh_ = new QPushButton(texts::refresh, empty);
    emptyRefresh_->setObjectName(QStringLiteral("windowPicker.refresh"));
    connect(emptyRefresh_, &QPushButton::clicked, this, [this] { detach(recorder_.catalogue().refreshWindows()); });
    buttons->addWidget(emptyRefresh_);
    buttons->addStretch(1);
    column->addLayout(buttons);
    column->addStretch(1);
    return empty;
}

// The stored choice, which can differ from shownCategory() while All is shown in its place. The
// call needs its namespace: inside the class the plain name would find this member and not the
// rule.
AppCategory WindowPickerStep::chosenCategory() const
{
    return setup::chosenCategory(settings_.stringValue(keys::windowCategory));
}

QString WindowPickerStep::searchText() const
{
    return search_->text();
}

void WindowPickerStep::setSearchText(const QString& text)
{
    search_->setText(text);
}

AppCategory WindowPickerStep::shownCategory() const
{
    return recorder_.catalogue().shownCategory();
}

// Ends a showing of All left over from an earlier visit, so the page starts from the stored
// category again.
void WindowPickerStep::beginVisit()
{
    recorder_.catalogue().setShowingAll(false);
}

// Falls back to All when the stored category has no windows. It must run once the list is in,
// because before that a count of 0 says nothing. With browsers stored, 0 browser windows turn the
// showing of All on and 3 turn it off; with All stored it is always off.
void WindowPickerStep::listed()
{
    const AppCategory chosen = chosenCategory();
    recorder_.catalogue().setShowingAll(
        chosen != AppCategory::all && recorder_.catalogue().windowCount(chosen) == 0);
}

void WindowPickerStep::choose(AppCategory category)
{
    settings_.set(keys::windowCategory, rawValue(category));
    // Choosing the stored category again changes no setting and still ends the showing of All.
    recorder_.catalogue().setShowingAll(false);
}

// Brings the page in line with the catalogue and the search text. The order matters: chips,
// grouping, cards into sections, and only then the deletion of cards whose windows are gone.
void WindowPickerStep::rebuild()
{
    const AppCategory chosen = shownCategory();
    refreshChips(chosen);

    // Each listed window's category, as the recorder sorts them.
    QHash<quint32, AppCategory> categories;
    // The map lets windowSections() ask for a category by window id. All is skipped because
    // insert() replaces: an entry for All could overwrite a window's real category, and no section
    // is ever built for All, so the window would drop out of the page.
    for (const AppCategory category : allCases<AppCategory>()) {
        if (category == AppCategory::all)
            continue;
        for (const CaptureWindow& window : recorder_.catalogue().windowsInCategory(category))
            categories.insert(window.id, category);
    }
    // The search narrows the category on show, not the whole list. The text goes in as typed,
    // since filterWindows() trims it.
    const QList<CaptureWindow> shown = filterWindows(recorder_.catalogue().windowsInCategory(chosen), search_->text());
    const std::vector<WindowSection> sections = windowSections(
        shown, [&](const CaptureWindow& window) { return categories.value(window.id, AppCategory::other); });

    // Indexed by caseIndex(), like sections_ and chips_. Access is unchecked, so every category's
    // index must stay below 8; a longer enum needs a larger array here.
    std::array<QList<WindowCard*>, 8> cardsOf {};
    for (const WindowSection& section : sections)
        for (const CaptureWindow& window : section.windows)
            cardsOf[caseIndex(section.category)].append(cardFor(window));
    // Sections that lose cards go first, so a card is never in two grids at once.
    for (WindowSectionView* section : sections_)
        if (section && cardsOf[caseIndex(section->category())].isEmpty()) {
            section->setCards({});
            section->hide();
        }
    for (WindowSectionView* section : sections_)
        if (section && !cardsOf[caseIndex(section->category())].isEmpty()) {
            section->setCards(cardsOf[caseIndex(section->category())]);
            section->show();
        }

    // Cards of windows that are no longer listed go; the others wait, hidden, for the search to
    // widen again.
    QSet<quint32> listed;
    for (const CaptureWindow& window : recorder_.catalogue().windows())
        listed.insert(window.id);
    // Deletion waits until here because each section has by now been given its new list. erase()
    // returns the next iterator, so the loop steps forward by itself only for cards that stay.
    for (auto it = cards_.begin(); it != cards_.end();) {
        if (listed.contains(it.key())) {
            ++it;
            continue;
        }
        // The remembered picture key goes with the card. If it stayed, a new card under the same
        // id could match it and refreshThumbnail() would leave that card without its picture.
        shownThumbnails_.remove(it.key());
        delete it.value();
        it = cards_.erase(it);
    }

    const bool empty = sections.empty();
    // The texts change only while there is nothing to show; otherwise the hidden state keeps its
    // last wording.
    if (empty) {
        const EmptyState state = emptyState(chosen, search_->text());
        emptySymbol_->setIcon(ui::lookOf(chosen).icon);
        emptyHeadline_->setText(state.headline);
        emptyExplanation_->setText(state.explanation);
        showAll_->setVisible(state.offersShowAll);
    }
    emptyState_->setVisible(empty);
    scroll_->setVisible(!empty);
}

void WindowPickerStep::refreshChips(AppCategory chosen)
{
    const std::vector<CategoryChipEntry> entries
        = visibleChips(chosen, [this](AppCategory category) { return recorder_.catalogue().windowCount(category); });
    // All chips are hidden first, so one whose category has dropped out of the entries disappears.
    // With browsers chosen but empty and 3 windows in one other category, the chips shown are All,
    // browsers with 0, and that other one with 3.
    for (ui::CategoryChip* chip : chips_)
        chip->hide();
    for (const CategoryChipEntry& entry : entries) {
        ui::CategoryChip* chip = chips_[caseIndex(entry.category)];
        chip->setCount(int(entry.count));
        chip->setSelected(entry.selected);
        chip->show();
    }
    // A hidden chip is still read out by a screen reader: it is never the selected one.
    for (ui::CategoryChip* chip : chips_)
        if (chip->isHidden())
            chip->setSelected(false);
}

// Returns the one card for this window id, making it on first use, and refreshes it either way, so
// a reused card takes on a changed title or state.
WindowCard* WindowPickerStep::cardFor(const CaptureWindow& window)
{
    WindowCard* card = cards_.value(window.id);
    if (!card) {
        card = new WindowCard(this);
        card->setObjectName(QStringLiteral("windowCard.%1").arg(window.id));
        // The handler keeps the id by value, as the window reference does not outlive this call.
        // If the window has left the list by the time of the click, the loop finds nothing and the
        // click has no effect.
        const quint32 id = window.id;
        // The window as the recorder lists it at the moment of the click.
        connect(card, &QAbstractButton::clicked, this, [this, id] {
            for (const CaptureWindow& listed : recorder_.catalogue().windows())
                if (listed.id == id) {
                    recorder_.catalogue().pickWindow(listed);
                    return;
                }
        });
        // Must come before refreshCard(), which ends in refreshThumbnail(); that looks the card up
        // in cards_ and would find none for a new card.
        cards_.insert(window.id, card);
    }
    refreshCard(card, window);
    return card;
}

void WindowPickerStep::refreshCard(WindowCard* card, const CaptureWindow& window)
{
    card->setWindow(window);
    card->setWhereabouts(whereaboutsOf(window));
    card->setFullScreen(window.isFullScreen);
    // Only an icon already in the cache is set here. Otherwise the lookup is put off, and the card
    // is left as it is until then.
    if (const std::optional<QIcon> icon = ui::AppIconCache::shared().known(window.bundleID))
        card->setAppIcon(*icon);
    else
        lookUpIconLater(window.bundleID);
    card->setLeadsToTabs(RecorderWindows::isBrowserWindow(window));
    card->setSelected(recorder_.catalogue().selectedWindowID() == window.id);
    card->setDimmed(!recorder_.state().is(RecorderState::Kind::idle));
    refreshThumbnail(window.id);
}

void WindowPickerStep::lookUpIconLater(const QString& applicationId)
{
    // One application's icon per pass, so a first listing of many applications doesn't hold the
    // page's first paint; its cards show it from the next pass on.
    if (iconsAwaited_.contains(applicationId))
        return;
    // Marks the application as awaited, so ten cards of one application lead to a single lookup.
    // The mark is lifted when the lookup runs, and a later refresh may ask again.
    iconsAwaited_.insert(applicationId);
    postAfterTimers(this, [this, applicationId] {
        iconsAwaited_.remove(applicationId);
        const QIcon icon = ui::AppIconCache::shared().icon(applicationId);
        // Goes through the list as it is when the lookup runs, not when it was asked for. Windows
        // that have no card, such as those outside the category shown so far, are passed over.
        for (const CaptureWindow& window : recorder_.catalogue().windows())
            if (window.bundleID == applicationId)
                if (WindowCard* card = cards_.value(window.id))
                    card->setAppIcon(icon);
    });
}

// Hands the picture over only when it differs from the one the card last got, judged by the
// image's cache key, with 0 standing for no picture.
void WindowPickerStep::refreshThumbnail(quint32 windowID)
{
    WindowCard* card = cards_.value(windowID);
    if (!card)
        return;
    const QImage picture = recorder_.catalogue().thumbnails().value(windowID);
    const qint64 key = picture.isNull() ? 0 : picture.cacheKey();
    // A missing entry is not the same as a stored 0. A new card without a picture has no entry, so
    // it is given the null image once; after that the stored 0 matches and further calls return
    // early.
    const auto shown = shownThumbnails_.constFind(windowID);
    if (shown != shownThumbnails_.constEnd() && *shown == key)
        return;
    shownThumbnails_.insert(windowID, key);
    card->setThumbnail(picture);
}

// Covers every card, including those hidden by the search or the category, and compares ids
// without a rebuild.
void WindowPickerStep::refreshSelection()
{
    for (auto it = cards_.cbegin(); it != cards_.cend(); ++it)
        it.value()->setSelected(recorder_.catalogue().selectedWindowID() == it.key());
}

void WindowPickerStep::refreshDimming()
{
    const bool busy = !recorder_.state().is(RecorderState::Kind::idle);
    // as_const keeps the loop from detaching the hash; the cards change, the map does not.
    for (WindowCard* card : std::as_const(cards_))
        card->setDimmed(busy);
}

// Cards in section order, then in each section's own order. isHidden() is used because isVisible()
// would be false for every section as long as the page itself is not on screen.
QList<WindowCard*> WindowPickerStep::shownCards() const
{
    QList<WindowCard*> shown;
    for (WindowSectionView* section : sections_)
        if (section && !section->isHidden())
            shown += section->cards();
    return shown;
}

QList<AppCategory> WindowPickerStep::shownSections() const
{
    QList<AppCategory> shown;
    for (WindowSectionView* section : sections_)
        if (section && !section->isHidden())
            shown.append(section->category());
    return shown;
}

bool WindowPickerStep::showsEmptyState() const
{
    return !emptyState_->isHidden();
}

// Keeps the last headline after windows have come back, so ask showsEmptyState() first; the same
// goes for the explanation.
QString WindowPickerStep::emptyHeadline() const
{
    return emptyHeadline_->text();
}

QString WindowPickerStep::emptyExplanation() const
{
    return emptyExplanation_->text();
}

} // namespace bastovin::setup
