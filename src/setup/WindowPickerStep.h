#pragma once

#include "model/AppCategory.h"
#include "model/CaptureWindow.h"

#include <QHash>
#include <QSet>
#include <QWidget>
#include <array>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace bastovin {
class RecorderViewModel;
class SettingsStore;
} // namespace bastovin

namespace bastovin::ui {
class CategoryChip;
class SearchField;
class SymbolView;
class ToneLabel;
class WindowCard;
} // namespace bastovin::ui

namespace bastovin::setup {

class WindowSectionView;

// The first step of the recording page: the listed windows as cards, grouped by the kind of
// application, narrowed by a category chip (the "windowCategory" setting) and a search text
// (the page's own, kept while the user pages back and forth). A click on a card hands the
// window to the recorder. Cards are kept per window and updated in place, so a picture that
// arrives repaints one card and the pointer's hover survives a new listing.
class WindowPickerStep : public QWidget {
    Q_OBJECT
public:
    WindowPickerStep(RecorderViewModel& recorder, SettingsStore& settings, QWidget* parent = nullptr);

    // The stored choice of category.
    AppCategory chosenCategory() const;
    // The category on show (the recorder's): the stored choice, or All for the rest of a visit
    // whose first listing had no windows of the stored one (the stored choice stays).
    AppCategory shownCategory() const;
    // The page is shown anew; `listed` once its first listing has arrived.
    void beginVisit();
    void listed();
    QString searchText() const;
    void setSearchText(const QString& text);
    ui::SearchField* searchField() const { return search_; }

    // What is on show, for tests and screenshots.
    ui::CategoryChip* chip(AppCategory category) const { return chips_[caseIndex(category)]; }
    // The cards on show, section after section.
    QList<ui::WindowCard*> shownCards() const;
    ui::WindowCard* card(quint32 windowID) const { return cards_.value(windowID); }
    // The sections on show, in order.
    QList<AppCategory> shownSections() const;
    bool showsEmptyState() const;
    QString emptyHeadline() const;
    QString emptyExplanation() const;
    QPushButton* showAllButton() const { return showAll_; }
    QPushButton* emptyRefreshButton() const { return emptyRefresh_; }

private:
    QWidget* buildHeader();
    QWidget* buildEmptyState();
    void rebuild();
    void refreshChips(AppCategory chosen);
    ui::WindowCard* cardFor(const CaptureWindow& window);
    void refreshCard(ui::WindowCard* card, const CaptureWindow& window);
    void refreshThumbnail(quint32 windowID);
    void lookUpIconLater(const QString& applicationId);
    void refreshSelection();
    void refreshDimming();
    void choose(AppCategory category);

    RecorderViewModel& recorder_;
    SettingsStore& settings_;

    ui::SearchField* search_ = nullptr;
    std::array<ui::CategoryChip*, 8> chips_ {};
    QWidget* emptyState_ = nullptr;
    ui::SymbolView* emptySymbol_ = nullptr;
    QLabel* emptyHeadline_ = nullptr;
    ui::ToneLabel* emptyExplanation_ = nullptr;
    QPushButton* showAll_ = nullptr;
    QPushButton* emptyRefresh_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QVBoxLayout* sectionsLayout_ = nullptr;
    std::array<WindowSectionView*, 8> sections_ {};
    QHash<quint32, ui::WindowCard*> cards_;
    QHash<quint32, qint64> shownThumbnails_; // the picture each card has, by cache key
    QSet<QString> iconsAwaited_; // applications whose icon a later pass looks up
};

} // namespace bastovin::setup
