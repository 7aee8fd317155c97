#pragma once

#include "library/RecordingsViewState.h"
#include "model/NeighbourServices.h"

#include <QDBusConnection>
#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QWidget>
#include <chrono>
#include <functional>
#include <optional>

class QAction;
class QLabel;
class QMessageBox;
class QPushButton;
class QScrollArea;
class QShortcut;
class QStackedWidget;
class QTimer;
class QVBoxLayout;

namespace bastovin::ui {
class PageTitle;
class SearchField;
class ToneLabel;
} // namespace bastovin::ui

namespace bastovin {

class EmptyStatePicture;
class RecordingRow;
class RecordingsViewModel;
class SaveFolder;
class StorageSummary;

// The library page of the main window: the save folder's recordings as rows under a header bar
// and the storage card (its title, the folder's path, Open Folder and Reload go in the window's
// toolbar), searched by name, played, shown in the file manager and moved to the
// trash one at a time or several at once; an empty library shows an empty state that leads back
// to the window picker, and a save folder that cannot be used shows why.
//
// The page keeps only its own view state (search, selection, the recordings waiting for the
// delete confirmation), which starts afresh each time the page is shown. Everything it lists
// comes from the library model, and every change to files goes through it. Each time it is
// shown it reloads the library once, and while it is shown it refreshes the storage figures on
// a steady tick.
class RecordingsView : public QWidget {
    Q_OBJECT
public:
    struct Services {
        RecordingsViewModel* library = nullptr;
        SaveFolder* saveFolder = nullptr;
        // Opens the player: the item is set first, then the main window shown.
        AppShell* shell = nullptr;
        // Switches the main window to the window picker.
        std::function<void()> chooseWindow;
        // Empty members take the desktop's: the default handler of a URL, and the file
        // manager on the session bus (falling back to opening the folder with openUrl).
        std::function<void(const QUrl& url)> openUrl;
        std::optional<QDBusConnection> bus;
        std::chrono::milliseconds storageInterval { 5000 };
    };

    explicit RecordingsView(Services services, QWidget* parent = nullptr);
    ~RecordingsView() override;

    const RecordingsViewState& state() const { return state_; }
    // The row of a listed recording, shown or hidden by the search; none for another path, nor
    // yet for one of a long list whose rows are still being made.
    RecordingRow* row(const QString& url) const { return rows_.value(url); }
    // The rows made so far in list order, the hidden ones included.
    QList<RecordingRow*> rows() const;
    // The confirmation while it is open.
    QMessageBox* deleteDialog() const;
    StorageSummary* storageSummary() const { return storage_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildPageTitle();
    QWidget* buildEmptyState();
    QWidget* buildList();
    QWidget* buildBrowseHeader();
    QWidget* buildSelectionHeader();

    void libraryItemsChanged();
    void libraryItemChanged(int index);
    // Rows, body, header and storage from the library, or marked to be, while hidden.
    void refreshPage();
    void syncRows();
    RecordingRow* makeRow(const QString& url);
    void refreshBody();
    void refreshHeader();
    void refreshStorage();
    void refreshFolderPath();
    void tintDeleteButton();

    void play(const QString& url);
    void reveal(const QString& url);
    void askToTrash(const QList<RecordingItem>& items);
    void confirmDelete();
    void deleteSelected();
    void finishSelecting();
    void openFolder();

    Services services_;
    RecordingsViewState state_;
    QStringList listedUrls_; // the library's order when last seen
    bool pageStale_ = false; // to catch up when next shown: made, or changed while hidden
    bool morePending_ = false; // rows still to be made on a later pass
    // Which pass makes rows: the one that shows the page makes none (it lays out and paints the
    // rest of the page), the next one those that fit in view, later ones a batch each.
    enum class RowPass { showing, inView, batch };
    RowPass rowPass_ = RowPass::batch;
    static constexpr int kRowsPerPass = 40;
    static constexpr qint64 kPassBudgetMs = 10;

    ui::PageTitle* pageTitle_ = nullptr;
    QAction* openFolder_ = nullptr;
    QAction* reload_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QWidget* emptyState_ = nullptr;
    EmptyStatePicture* emptyPicture_ = nullptr;
    QLabel* emptyTitle_ = nullptr;
    ui::ToneLabel* emptyMessage_ = nullptr;
    QPushButton* chooseWindow_ = nullptr;
    QWidget* list_ = nullptr;
    QStackedWidget* header_ = nullptr;
    QLabel* countLabel_ = nullptr;
    ui::SearchField* search_ = nullptr;
    QLabel* selectionTitle_ = nullptr;
    QPushButton* selectAll_ = nullptr;
    QPushButton* delete_ = nullptr;
    StorageSummary* storage_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QVBoxLayout* rowsLayout_ = nullptr;
    ui::ToneLabel* noMatch_ = nullptr;
    QHash<QString, RecordingRow*> rows_;
    QShortcut* deleteKey_ = nullptr;
    QShortcut* backspaceKey_ = nullptr;
    QShortcut* escapeKey_ = nullptr;
    QTimer* storageTimer_ = nullptr;
    QPointer<QMessageBox> dialog_;
};

} // namespace bastovin
