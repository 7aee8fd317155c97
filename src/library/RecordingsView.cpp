/*
 * Shows the library's recordings as a scrolling list of rows, or a centred message when there are
 * none, with search, a selection mode and a confirmed move to the trash. Library signals and user
 * actions change the state first, and the refresh functions and syncRows then bring the widgets in
 * line with it, so each of them can be repeated at any time. Rows are made in batches over several
 * event-loop passes and kept by path. While the page is hidden, row updates are put off by marking
 * it stale, and showEvent catches up.
 */
#include "library/RecordingsView.h"

#include "library/EmptyStatePicture.h"
#include "library/RecordingRow.h"
#include "library/RecordingsTexts.h"
#include "library/RecordingsViewModel.h"
#include "library/StorageSummary.h"
#include "model/PlayerItem.h"
#include "model/SaveFolder.h"
#include "platform/desktop/ShowInFolder.h"
#include "ui/Fonts.h"
#include "ui/Icons.h"
#include "ui/PlainText.h"
#include "ui/PageTitle.h"
#include "ui/SearchField.h"
#include "ui/Theme.h"
#include "ui/ToneLabel.h"
#include "workflow/Detach.h"

#include <QAction>
#include <QDesktopServices>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QShowEvent>
#include <QStackedWidget>
#include <QElapsedTimer>
#include <QTimer>
#include <QScopeGuard>
#include <QVBoxLayout>
#include <algorithm>

namespace bastovin {

namespace {

// Shared by the empty state, both headers, the storage card and the rows, so their edges line up.
constexpr int sideMargin = 20;
// Fixed for both headers: entering selection mode does not move the list below.
constexpr int headerHeight = 54;

// The line under the header bar, half as strong as a card's border.
class Divider : public QWidget {
public:
    explicit Divider(QWidget* parent)
        : QWidget(parent)
    {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // The colour is read from the palette at each paint, so a theme change needs no further
        // handling here.
        painter.fillRect(rect(), ui::theme::withOpacity(ui::theme::primary(palette()), 0.12));
    }
};

// Without an icon the button shows its text alone. Tab reaches it, but a click leaves the keyboard
// focus where it was, for instance in the search field.
QPushButton* button(const QString& text, std::optional<ui::Icon> icon, const char* name, QWidget* parent)
{
    auto* result = new QPushButton(text, parent);
    result->setObjectName(QString::fromLatin1(name));
    if (icon)
        result->setIcon(ui::icons::icon(*icon));
    result->setAutoDefault(false);
    result->setFocusPolicy(Qt::TabFocus);
    return result;
}

// A button in the accent colour (the palette's highlight), its text and symbol white.
QPushButton* prominentButton(const QString& text, ui::Icon icon, const char* name, QWidget* parent)
{
    // Made without an icon because the ordinary one is not white; the white one is set below.
    // Being the default button is what gives it the prominent face that tintDeleteButton
    // recolours.
    QPushButton* result = button(text, std::nullopt, name, parent);
    result->setIcon(ui::icons::icon(icon, Qt::white));
    result->setDefault(true);
    return result;
}

} // namespace

RecordingsView::RecordingsView(Services services, QWidget* parent)
    : QWidget(parent)
    , services_(std::move(services))
    , storageTimer_(new QTimer(this))
{
    // These three are used without a check from here on. The other services may be missing:
    // openUrl gets a fallback below, chooseWindow is tested at the click, and the bus falls back
    // to the session bus in reveal.
    Q_ASSERT(services_.library && services_.saveFolder && services_.shell);
    setObjectName(QStringLiteral("recordingsView"));
    if (!services_.openUrl)
        services_.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The widgets come first: the refresh calls at the end write to the page title, the labels and
    // the buttons, and refreshHeader also switches the three shortcuts made below.
    buildPageTitle();
    body_ = new QStackedWidget(this);
    body_->addWidget(buildEmptyState());
    body_->addWidget(buildList());
    layout->addWidget(body_, 1);

    // The Delete key of other keyboards is Backspace; a text field keeps both for itself.
    deleteKey_ = new QShortcut(QKeySequence(Qt::Key_Delete), this, this, &RecordingsView::deleteSelected);
    backspaceKey_ = new QShortcut(QKeySequence(Qt::Key_Backspace), this, this, &RecordingsView::deleteSelected);
    // refreshHeader enables the three shortcuts in selection mode and disables them outside it, so
    // Escape and the delete keys are not taken from the rest of the window while browsing.
    escapeKey_ = new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &RecordingsView::finishSelecting);

    storageTimer_->setInterval(services_.storageInterval);
    // The library is both the context and the captured object, so the connection ends with it and
    // the handler does not touch the page. The timer itself runs from showEvent to hideEvent.
    connect(storageTimer_, &QTimer::timeout, services_.library, [library = services_.library] {
        detach(library->refreshStorage());
    });

    RecordingsViewModel& library = *services_.library;
    connect(&library, &RecordingsViewModel::itemsChanged, this, &RecordingsView::libraryItemsChanged);
    connect(&library, &RecordingsViewModel::itemChanged, this, &RecordingsView::libraryItemChanged);
    connect(&library, &RecordingsViewModel::isLoadingChanged, this, &RecordingsView::refreshBody);
    connect(&library, &RecordingsViewModel::folderErrorChanged, this, &RecordingsView::refreshBody);
    connect(&library, &RecordingsViewModel::folderPathChanged, this, &RecordingsView::refreshFolderPath);
    connect(&library, &RecordingsViewModel::diskChanged, this, &RecordingsView::refreshStorage);
    connect(&library, &RecordingsViewModel::inProgressBytesChanged, this, &RecordingsView::refreshStorage);

    // The library may have been filled before the connections above existed, so its present state
    // is read by hand once.
    for (const RecordingItem& item : library.items())
        listedUrls_.append(item.url);
    // Rows are made once the page is shown.
    pageStale_ = true;
    refreshFolderPath();
    refreshBody();
    refreshHeader();
    refreshStorage();
    tintDeleteButton();
}

RecordingsView::~RecordingsView() = default;

void RecordingsView::buildPageTitle()
{
    // The window's toolbar shows them, as for every page.
    pageTitle_ = new ui::PageTitle(recordingsTexts::title, this);
    openFolder_ = new QAction(ui::icons::icon(ui::Icon::folder), recordingsTexts::openFolder, this);
    openFolder_->setObjectName(QStringLiteral("recordings.openFolder"));
    openFolder_->setToolTip(recordingsTexts::openFolderHelp);
    connect(openFolder_, &QAction::triggered, this, &RecordingsView::openFolder);
    reload_ = new QAction(ui::icons::icon(ui::Icon::arrowClockwise), recordingsTexts::reload, this);
    reload_->setObjectName(QStringLiteral("recordings.reload"));
    reload_->setToolTip(recordingsTexts::reloadHelp);
    // A reload already running goes on beside this one; the library copes.
    connect(reload_, &QAction::triggered, this, [this] { detach(services_.library->reload()); });
    pageTitle_->addTrailingAction(openFolder_);
    pageTitle_->addTrailingAction(reload_);
    // Only while the page is shown.
    openFolder_->setVisible(false);
    reload_->setVisible(false);
}

// Builds the frame alone; refreshBody chooses the picture, the title and the message for loading,
// a failed folder or an empty library. The stretches above and below keep the column centred.
QWidget* RecordingsView::buildEmptyState()
{
    emptyState_ = new QWidget(this);
    emptyState_->setObjectName(QStringLiteral("recordings.empty"));
    auto* column = new QVBoxLayout(emptyState_);
    column->setContentsMargins(sideMargin, 0, sideMargin, 0);
    column->setSpacing(14);
    column->addStretch(1);
    emptyPicture_ = new EmptyStatePicture(ui::Icon::filmStack, emptyState_);
    emptyPicture_->setObjectName(QStringLiteral("recordings.emptyPicture"));
    column->addWidget(emptyPicture_, 0, Qt::AlignHCenter);
    emptyTitle_ = new QLabel(emptyState_);
    emptyTitle_->setObjectName(QStringLiteral("recordings.emptyTitle"));
    emptyTitle_->setFont(ui::fonts::weighted(ui::fonts::title2(), QFont::DemiBold));
    emptyTitle_->setAlignment(Qt::AlignHCenter);
    column->addWidget(emptyTitle_, 0, Qt::AlignHCenter);
    emptyMessage_ = new ui::ToneLabel(QString(), ui::Tone::secondary, ui::fonts::body(), emptyState_);
    emptyMessage_->setObjectName(QStringLiteral("recordings.emptyMessage"));
    emptyMessage_->setAlignment(Qt::AlignHCenter);
    emptyMessage_->setWordWrap(true);
    emptyMessage_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Added without an alignment, unlike its neighbours: the label then gets the full width to
    // wrap a long path or error in.
    column->addWidget(emptyMessage_);
    chooseWindow_ = prominentButton(recordingsTexts::chooseWindow, ui::Icon::macwindow, "recordings.chooseWindow", emptyState_);
    chooseWindow_->setFont(ui::fonts::weighted(ui::fonts::body(), QFont::Medium));
    chooseWindow_->setMinimumHeight(32);
    // The large control size: the label padded a little more on both sides.
    chooseWindow_->setMinimumWidth(chooseWindow_->sizeHint().width() + 12);
    connect(chooseWindow_, &QPushButton::clicked, this, [this] {
        if (services_.chooseWindow)
            services_.chooseWindow();
    });
    column->addSpacing(4);
    column->addWidget(chooseWindow_, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return emptyState_;
}

QWidget* RecordingsView::buildBrowseHeader()
{
    auto* header = new QWidget(header_);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(sideMargin, 0, sideMargin, 0);
    row->setSpacing(12);
    countLabel_ = new QLabel(header);
    countLabel_->setObjectName(QStringLiteral("recordings.count"));
    countLabel_->setFont(ui::fonts::headline());
    row->addWidget(countLabel_);
    row->addStretch(1);
    search_ = new ui::SearchField(recordingsTexts::search, 170, header);
    search_->setObjectName(QStringLiteral("recordings.search"));
    search_->setAccessibleName(recordingsTexts::search);
    // The query is stored before syncRows reads it to decide which rows are visible. The header
    // follows because the Select All label depends on the matching recordings; the count keeps
    // naming the whole library.
    connect(search_, &ui::SearchField::textChanged, this, [this](const QString& text) {
        state_.query = text;
        syncRows();
        refreshHeader();
    });
    row->addWidget(search_);
    QPushButton* select = button(recordingsTexts::select, ui::Icon::checkmarkCircle, "recordings.select", header);
    connect(select, &QPushButton::clicked, this, [this] {
        state_.selecting = true;
        syncRows();
        refreshHeader();
    });
    row->addWidget(select);
    return header;
}

QWidget* RecordingsView::buildSelectionHeader()
{
    auto* header = new QWidget(header_);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(sideMargin, 0, sideMargin, 0);
    row->setSpacing(12);
    selectionTitle_ = new QLabel(header);
    selectionTitle_->setObjectName(QStringLiteral("recordings.selectionTitle"));
    selectionTitle_->setFont(ui::fonts::headline());
    row->addWidget(selectionTitle_);
    row->addStretch(1);
    selectAll_ = button(recordingsTexts::selectAll, std::nullopt, "recordings.selectAll", header);
    // Acts on the recordings that match the search, the same list refreshHeader uses for the
    // button's label, so the label and the effect speak of the same rows.
    connect(selectAll_, &QPushButton::clicked, this, [this] {
        state_.selectAllOrNone(state_.filteredItems(services_.library->items()));
        syncRows();
        refreshHeader();
    });
    row->addWidget(selectAll_);
    delete_ = prominentButton(recordingsTexts::deleteSelected, ui::Icon::trash, "recordings.delete", header);
    // The button and both delete keys lead to the same function, and from there to the
    // confirmation.
    connect(delete_, &QPushButton::clicked, this, &RecordingsView::deleteSelected);
    row->addWidget(delete_);
    QPushButton* done = button(recordingsTexts::done, std::nullopt, "recordings.done", header);
    connect(done, &QPushButton::clicked, this, &RecordingsView::finishSelecting);
    row->addWidget(done);
    return header;
}

QWidget* RecordingsView::buildList()
{
    list_ = new QWidget(this);
    list_->setObjectName(QStringLiteral("recordings.list"));
    auto* column = new QVBoxLayout(list_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    header_ = new QStackedWidget(list_);
    header_->setObjectName(QStringLiteral("recordings.header"));
    header_->setFixedHeight(headerHeight);
    // The order matters: refreshHeader switches by index, 0 for browsing and 1 for selecting.
    header_->addWidget(buildBrowseHeader());
    header_->addWidget(buildSelectionHeader());
    column->addWidget(header_);
    column->addWidget(new Divider(list_));

    auto* storageRow = new QHBoxLayout;
    storageRow->setContentsMargins(sideMargin, 12, sideMargin, 0);
    storage_ = new StorageSummary(list_);
    storageRow->addWidget(storage_);
    column->addLayout(storageRow);

    scroll_ = new QScrollArea(list_);
    scroll_->setObjectName(QStringLiteral("recordings.scroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    // The scroll area fits the rows' widget to the viewport's width, which is why no horizontal
    // scroll bar is needed; syncRows works out the same size in advance.
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* rows = new QWidget;
    rows->setObjectName(QStringLiteral("recordings.rows"));
    rows->setAccessibleName(recordingsTexts::recordingsList);
    // It draws nothing of its own, and grows at the bottom with every batch of rows: grown,
    // only what it newly shows is painted, not every row in view again.
    rows->setAttribute(Qt::WA_StaticContents);
    rowsLayout_ = new QVBoxLayout(rows);
    rowsLayout_->setContentsMargins(sideMargin, 14, sideMargin, 14);
    rowsLayout_->setSpacing(8);
    noMatch_ = new ui::ToneLabel(QString(), ui::Tone::secondary, ui::fonts::body(), rows);
    noMatch_->setObjectName(QStringLiteral("recordings.noMatch"));
    noMatch_->setAlignment(Qt::AlignHCenter);
    noMatch_->setContentsMargins(0, 40, 0, 0);
    noMatch_->setWordWrap(true);
    noMatch_->hide();
    // The message and the stretch stay at the end of the layout: syncRows inserts the rows from
    // index 0 on, in front of them. The stretch takes the spare height, so a few rows stay at the
    // top.
    rowsLayout_->addWidget(noMatch_);
    rowsLayout_->addStretch(1);
    // The widget was made without a parent; the scroll area owns it from here.
    scroll_->setWidget(rows);
    // The scroll area shows the page's own background.
    scroll_->viewport()->setAutoFillBackground(false);
    // Must come after setWidget, which turns the background filling on.
    rows->setAutoFillBackground(false);
    column->addWidget(scroll_, 1);
    return list_;
}

QMessageBox* RecordingsView::deleteDialog() const
{
    return dialog_;
}

// In list order. Recordings whose row is still waiting for a later batch are skipped, and rows
// hidden by the search are included, so the result can be shorter than the library and longer than
// what is on screen.
QList<RecordingRow*> RecordingsView::rows() const
{
    QList<RecordingRow*> ordered;
    for (const QString& url : listedUrls_)
        if (RecordingRow* row = rows_.value(url))
            ordered.append(row);
    return ordered;
}

// The paths and the selection are brought up to date even while the page is hidden; just the
// widgets wait. The comparison includes the order, so a list that was merely sorted anew is taken
// over too.
void RecordingsView::libraryItemsChanged()
{
    QStringList urls;
    for (const RecordingItem& item : services_.library->items())
        urls.append(item.url);
    // Recordings that left the library never stay selected.
    if (urls != listedUrls_) {
        listedUrls_ = urls;
        state_.prune(services_.library->items());
    }
    refreshPage();
}

// For new details of one recording, without a pass over the whole list. On a hidden page the stale
// mark is enough, since the catch-up gives every row its current item.
void RecordingsView::libraryItemChanged(int index)
{
    const QList<RecordingItem>& items = services_.library->items();
    if (!isVisible()) {
        pageStale_ = true;
        return;
    }
    if (index < 0 || index >= items.size())
        return;
    // No row is found while the recording still waits for its batch; the row then gets the current
    // item when it is made.
    if (RecordingRow* row = rows_.value(items[index].url))
        row->setItem(items[index]);
    refreshStorage();
}

void RecordingsView::refreshPage()
{
    // A hidden page catches up when it is shown.
    if (!isVisible()) {
        pageStale_ = true;
        return;
    }
    pageStale_ = false;
    syncRows();
    refreshBody();
    refreshHeader();
    refreshStorage();
}

// The connections capture the path, not the item: a row outlives changes to its recording's
// details. The row starts hidden, and syncRows fills, places and shows it.
RecordingRow* RecordingsView::makeRow(const QString& url)
{
    QWidget* list = scroll_->widget();
    auto* row = new RecordingRow(list);
    row->setObjectName(QStringLiteral("recordingRow"));
    // Shown before the layout places it: at a child's first place, the list's top corner, it
    // would have the first row painted again.
    row->move(0, list->height());
    connect(row, &RecordingRow::toggleRequested, this, [this, url] {
        state_.toggle(url);
        syncRows();
        refreshHeader();
    });
    connect(row, &RecordingRow::playRequested, this, [this, url] { play(url); });
    connect(row, &RecordingRow::revealRequested, this, [this, url] { reveal(url); });
    connect(row, &RecordingRow::openRequested, this, [this, url] { services_.openUrl(QUrl::fromLocalFile(url)); });
    connect(row, &RecordingRow::deleteRequested, this, [this, url] {
        // The item is looked up at the time of the request, so the dialog and the deletion work
        // with the current details. If the recording has left the library meanwhile, nothing is
        // asked.
        for (const RecordingItem& item : services_.library->items())
            if (item.url == url) {
                askToTrash({ item });
                return;
            }
    });
    return row;
}

// Brings the rows in line with the library and the page's state: walks the library in order,
// reuses or makes rows, hides those the search excludes, drops those whose recording is gone, then
// fixes the list's size and posts another pass if rows are still missing. Calling it again with
// nothing changed leaves the rows as they are.
void RecordingsView::syncRows()
{
    const QList<RecordingItem>& items = services_.library->items();
    QSet<QString> shown;
    for (const RecordingItem& item : state_.filteredItems(items))
        shown.insert(item.url);

    // Rows are kept by path: a recording whose details arrive keeps its row, with its hover.
    // New rows come a batch per event-loop pass, so a long library never holds the page up.
    QSet<QString> listed;
    // The index counts placed rows, not items. With A, B and C in the library and B still without
    // a row, A is at 0 and C at 1; the later pass inserts B at 1, and C is then found at 2 without
    // being moved.
    int index = 0, made = 0;
    bool more = false;
    // A batch also ends when it has taken its share of a pass: on a busy machine forty rows
    // can take far longer than a frame.
    QElapsedTimer batch;
    batch.start();
    // None while the page is being shown, so showing does not wait for rows; next, about as many
    // as fill the view; then full batches. A viewport 600 high with rows of 72 and a spacing of 8
    // gives 600 / 80 + 1 = 8.
    int rowsThisPass = kRowsPerPass;
    if (rowPass_ == RowPass::showing)
        rowsThisPass = 0;
    else if (rowPass_ == RowPass::inView)
        rowsThisPass = std::clamp(
            scroll_->viewport()->height() / (RecordingRow::rowHeight() + rowsLayout_->spacing()) + 1, 1, kRowsPerPass);
    // Showing a row lays out its siblings at once: the list is laid out once, after them all.
    rowsLayout_->setEnabled(false);
    for (const RecordingItem& item : items) {
        listed.insert(item.url);
        RecordingRow* row = rows_.value(item.url);
        const bool isNew = !row;
        if (isNew) {
            // The time limit counts from the first new row on, so a slow machine still gets at
            // least one row per pass and the list gets finished.
            if (made == rowsThisPass || (made > 0 && batch.elapsed() >= kPassBudgetMs)) {
                more = true;
                // The loop goes on past a full batch: later items that have a row still need their
                // update, and every path must reach the listed set, or the clean-up below would
                // remove their rows.
                continue;
            }
            row = makeRow(item.url);
            rows_.insert(item.url, row);
            ++made;
        }
        row->setItem(item);
        row->setSelecting(state_.selecting);
        row->setSelected(state_.selection.contains(item.url));
        // The rows lead the layout in list order: most are where they belong already, and a
        // search through a thousand of them for each would cost more than the batch.
        if (const QLayoutItem* there = rowsLayout_->itemAt(index); !there || there->widget() != row) {
            // An existing row is taken out first so the layout does not hold it twice; a new one
            // is not in it yet.
            if (!isNew)
                rowsLayout_->removeWidget(row);
            rowsLayout_->insertWidget(index, row);
        }
        // Equal values mean the row is in the wrong state: hidden (true) but wanted (true), or
        // showing (false) but not wanted (false). isHidden is the row's own flag, whereas
        // isVisible would also be false whenever a parent is not shown.
        if (const bool visible = shown.contains(item.url); row->isHidden() == visible)
            row->setVisible(visible);
        ++index;
    }
    // The iterator advances by hand, because erase already returns the next entry.
    for (auto it = rows_.begin(); it != rows_.end();) {
        if (listed.contains(it.key())) {
            ++it;
            continue;
        }
        RecordingRow* gone = it.value();
        rowsLayout_->removeWidget(gone);
        // Hidden at once, since the object itself lives until the event loop deletes it.
        gone->hide();
        // It may be the row whose menu or button led here.
        gone->deleteLater();
        it = rows_.erase(it);
    }
    rowsLayout_->setEnabled(true);
    // The list takes its new height before it is laid out: laid out in the old one, every row
    // would be squeezed, and the scroll area's resize would lay them all out (and repaint the
    // rows in view) a second time.
    QWidget* list = scroll_->widget();
    const QSize viewport = scroll_->viewport()->size();
    const int width = std::max(viewport.width(), rowsLayout_->totalMinimumSize().width());
    // A visible word-wrapped label makes the height depend on the width, so the height is asked
    // for at the width just chosen.
    const int needed = rowsLayout_->hasHeightForWidth() ? rowsLayout_->totalHeightForWidth(width)
                                                        : rowsLayout_->totalMinimumSize().height();
    // At least the viewport's height: in a view of 800 by 600, rows needing 2000 give 800 by 2000,
    // and rows needing 300 give 800 by 600.
    const QSize size(width, std::max(viewport.height(), needed));
    if (list->size() != size && list->isVisible())
        list->resize(size);
    rowsLayout_->activate();

    // The step is taken once rows were really made. If the library is still empty, the first
    // recordings to arrive are again limited to what fills the view.
    if (made > 0 && rowPass_ == RowPass::inView)
        rowPass_ = RowPass::batch;
    // On a pass of its own: a zero timer would run it straight after this pass's painting.
    if (more && !morePending_) {
        // Several callers can get here before the posted pass runs; the flag keeps it to one pass
        // at a time.
        morePending_ = true;
        postAfterTimers(this, [this] {
            // Cleared before syncRows, which sets it again when rows still remain. If the page was
            // hidden meanwhile, the rest is made after the next show.
            morePending_ = false;
            if (isVisible())
                syncRows();
            else
                pageStale_ = true;
        });
    }

    // True for a search without a match, not for an empty library, which has the empty state
    // instead.
    const bool nothingShown = shown.isEmpty() && !items.isEmpty();
    noMatch_->setText(recordingsTexts::noMatch(state_.query));
    noMatch_->setVisible(nothingShown);
}

// Any recording at all brings up the list, even during a reload or with a folder error. Without
// recordings, an error goes before loading, and loading before the plain empty message.
void RecordingsView::refreshBody()
{
    RecordingsViewModel& library = *services_.library;
    if (!library.items().isEmpty()) {
        body_->setCurrentWidget(list_);
        return;
    }
    body_->setCurrentWidget(emptyState_);
    const bool failed = !library.folderError().isEmpty();
    const bool loading = library.isLoading() && !failed;
    if (failed) {
        emptyPicture_->setIcon(ui::Icon::exclamationmarkTriangleFill);
        emptyTitle_->setText(recordingsTexts::folderUnavailable);
        emptyMessage_->setText(library.folderError());
    } else {
        emptyPicture_->setIcon(loading ? ui::Icon::hourglass : ui::Icon::filmStack);
        emptyTitle_->setText(loading ? recordingsTexts::loading : recordingsTexts::noRecordings);
        emptyMessage_->setText(recordingsTexts::emptyMessage(library.folderPath()));
    }
    emptyPicture_->setAccessibleName(emptyTitle_->text());
    // Offered when the library is simply empty, not while it loads or when the folder cannot be
    // used.
    chooseWindow_->setVisible(!loading && !failed);
}

void RecordingsView::refreshHeader()
{
    const QList<RecordingItem>& items = services_.library->items();
    header_->setCurrentIndex(state_.selecting ? 1 : 0);
    countLabel_->setText(recordingsTexts::recordingCount(items.size()));
    selectionTitle_->setText(state_.selectionTitle(items));
    selectAll_->setText(state_.selectAllDeselects(state_.filteredItems(items)) ? recordingsTexts::deselectAll
                                                                               : recordingsTexts::selectAll);
    delete_->setEnabled(!state_.selection.isEmpty());
    // The keys follow the mode, not the selection: with nothing selected deleteSelected returns by
    // itself, while Escape must still leave the mode.
    deleteKey_->setEnabled(state_.selecting);
    backspaceKey_->setEnabled(state_.selecting);
    escapeKey_->setEnabled(state_.selecting);
}

void RecordingsView::refreshStorage()
{
    const RecordingsViewModel& library = *services_.library;
    // The figures cover the whole library, whatever the search shows.
    storage_->setFigures(library.totalBytes(), library.items().size(), library.disk());
}

void RecordingsView::refreshFolderPath()
{
    pageTitle_->setTitles(recordingsTexts::title, services_.library->folderPath());
    // The empty state's message quotes the path too.
    refreshBody();
}

void RecordingsView::tintDeleteButton()
{
    // The prominent face takes the highlight colour: red here.
    QPalette red = palette();
    // The page's palette is copied with just the highlight replaced, so the copy goes out of date
    // when the theme changes; changeEvent makes it again.
    red.setColor(QPalette::Highlight, ui::theme::red(palette()));
    delete_->setPalette(red);
}

void RecordingsView::play(const QString& url)
{
    // The item is set before the window is shown, so the window comes up with this recording.
    services_.shell->setPlayerItem(PlayerItem::forFile(url));
    services_.shell->showMainWindow();
}

void RecordingsView::reveal(const QString& url)
{
    // The results are not shown: a file manager that fails has its own way of telling.
    const std::function<void(const QUrl&)> open = services_.openUrl;
    // The function is copied into the opener, which therefore does not depend on the page while
    // the detached work runs. It reports success each time because openUrl returns nothing.
    const FolderOpener opener = [open](const QUrl& folder) {
        open(folder);
        return true;
    };
    detach(showInFolder(url, opener, services_.bus.value_or(QDBusConnection::sessionBus())));
}

void RecordingsView::deleteSelected()
{
    if (!state_.selecting || state_.selection.isEmpty())
        return;
    // The recordings are taken from the library as it is now, and nothing moves before the dialog
    // is confirmed.
    askToTrash(state_.selectedItems(services_.library->items()));
}

void RecordingsView::askToTrash(const QList<RecordingItem>& items)
{
    // One question at a time: a request during an open dialog is dropped, so pendingDelete keeps
    // the recordings that dialog names.
    if (items.isEmpty() || dialog_)
        return;
    // Kept as a list of its own: changes in the library or the selection while the dialog is open
    // do not alter what the user confirms.
    state_.pendingDelete = items;
    const TrashConfirmation texts = trashConfirmation(items);
    auto* dialog = new QMessageBox(this);
    dialog->setObjectName(QStringLiteral("recordings.deleteDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setIcon(QMessageBox::Warning);
    dialog->setText(texts.title);
    dialog->setInformativeText(texts.message);
    ui::usePlainTexts(*dialog); // file names are the user's
    QPushButton* confirm = dialog->addButton(texts.button, QMessageBox::DestructiveRole);
    confirm->setObjectName(QStringLiteral("recordings.confirmTrash"));
    QPushButton* cancel = dialog->addButton(recordingsTexts::cancel, QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("recordings.cancelTrash"));
    // Cancel answers both Return and Escape, so trashing takes a deliberate choice of the other
    // button.
    dialog->setDefaultButton(cancel);
    dialog->setEscapeButton(cancel);
    // Every other ending counts as a no, including the rejection from showEvent, where no button
    // was clicked.
    connect(dialog, &QMessageBox::finished, this, [this, dialog, confirm] {
        if (dialog->clickedButton() == confirm)
            confirmDelete();
        else
            state_.pendingDelete.clear();
    });
    dialog_ = dialog;
    // Returns at once; the answer arrives through the finished signal connected above.
    dialog->open();
}

void RecordingsView::confirmDelete()
{
    // Taken out and emptied in one step, so no question is left pending while the rows and the
    // header are refreshed.
    const QList<RecordingItem> taken = std::exchange(state_.pendingDelete, {});
    // The rows go once the folder has moved them.
    detach(services_.library->moveToTrash(taken));
    // Also the ones that stayed: the library beeps for them.
    state_.trashed(taken);
    syncRows();
    refreshHeader();
}

// Reached from the Done button and Escape. The search stays as it is, so the same rows remain in
// view.
void RecordingsView::finishSelecting()
{
    if (!state_.selecting)
        return;
    state_.selecting = false;
    state_.selection.clear();
    syncRows();
    refreshHeader();
}

void RecordingsView::openFolder()
{
    // Made when missing; a folder that cannot be made opens nothing.
    if (const std::optional<QString> folder = services_.saveFolder->resolve())
        services_.openUrl(QUrl::fromLocalFile(*folder));
}

// Runs for two cases: a spontaneous event, such as the window being restored, resumes the timer
// and catches up, while a real visit to the page also resets the search and the selection and
// reloads the library.
void RecordingsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    rowPass_ = RowPass::showing;
    // The guard also covers the early return below. Until it runs, syncRows makes no rows and just
    // posts a pass, which then starts with those in view.
    const auto showingDone = qScopeGuard([this] {
        if (rowPass_ == RowPass::showing)
            rowPass_ = RowPass::inView;
    });
    storageTimer_->start();
    // The page already counts as visible when this event arrives, so refreshPage does its work and
    // does not put it off again.
    if (pageStale_)
        refreshPage();
    if (event->spontaneous())
        return;
    openFolder_->setVisible(true);
    reload_->setVisible(true);
    // Each visit starts afresh.
    if (dialog_)
        dialog_->reject();
    // Comes after the dialog's rejection, whose handler still clears pendingDelete in the old
    // state.
    state_.reset();
    search_->setText(QString());
    syncRows();
    refreshHeader();
    // The recordings already known are shown meanwhile; what the reload finds arrives through the
    // library's signals.
    detach(services_.library->reload());
}

// Minimising the window stops the timer as well, but leaves the two toolbar actions alone, because
// the page is still the current one.
void RecordingsView::hideEvent(QHideEvent* event)
{
    // Leaving the page reads the figures one last time, so the card is current when it returns.
    if (storageTimer_->isActive()) {
        storageTimer_->stop();
        detach(services_.library->refreshStorage());
    }
    if (!event->spontaneous()) {
        openFolder_->setVisible(false);
        reload_->setVisible(false);
    }
    QWidget::hideEvent(event);
}

void RecordingsView::changeEvent(QEvent* event)
{
    // A palette change can arrive before the button exists. Tinting sets the button's own palette,
    // not the page's, so it does not lead back here.
    if (event->type() == QEvent::PaletteChange && delete_)
        tintDeleteButton();
    QWidget::changeEvent(event);
}

} // namespace bastovin
