#pragma once

#include "setup/TabArea.h"

#include <QHash>
#include <QWidget>

class QLabel;
class QPushButton;
class QAbstractButton;

namespace bastovin {
class RecorderTabs;
class RecorderWindows;
} // namespace bastovin

namespace bastovin::ui {
class AdaptiveGridLayout;
class SmallButton;
class Spinner;
class SymbolView;
class ToneLabel;
} // namespace bastovin::ui

namespace bastovin::setup {

class TabCard;
class WindowPicture;

// The tab step of a browser window: which tab to record. It shows the chosen window, then
// either how to let us reach the browser, why its tabs can't be shown, a loading line, or the
// tabs as cards with a bar to preview them all or list them again; Back and "Use current tab"
// below. Everything comes from the recorder's window catalogue and its tabs; the cards are kept per tab and updated in place.
class TabStepView : public QWidget {
    Q_OBJECT
public:
    TabStepView(RecorderWindows& catalogue, RecorderTabs& tabs, QWidget* parent = nullptr);

    // What is on show, for tests and screenshots.
    TabArea shownArea() const { return area_; }
    bool showsHeader() const;
    QString countText() const;
    // The progress line while previews are taken; empty otherwise.
    QString progressText() const;
    QString unavailableText() const;
    QString permissionText() const;
    QList<TabCard*> cards() const { return shownCards_; }
    QAbstractButton* previewButton() const;
    QAbstractButton* reloadButton() const;
    QPushButton* backButton() const { return back_; }
    QPushButton* useCurrentButton() const { return useCurrent_; }
    QPushButton* allowButton() const { return allow_; }
    QPushButton* helpButton() const { return help_; }

private:
    QWidget* buildHeader();
    QWidget* buildPermissionCard();
    QWidget* buildUnavailableCard();
    QWidget* buildLoading();
    QWidget* buildTabs();
    QWidget* buildFooter();

    void refreshHeader();
    void refreshArea();
    void refreshCards();
    void refreshProgress();
    void refreshEnabling();
    void refreshThumbnails();
    void activate(const QString& tabID);

    RecorderWindows& catalogue_;
    RecorderTabs& browserTabs_;
    TabArea area_ = TabArea::loading;

    QWidget* header_ = nullptr;
    WindowPicture* picture_ = nullptr;
    QLabel* appIcon_ = nullptr;
    ui::ToneLabel* windowName_ = nullptr;

    QWidget* permission_ = nullptr;
    QLabel* permissionTitle_ = nullptr;
    ui::ToneLabel* permissionText_ = nullptr;
    QLabel* commandLine_ = nullptr;
    QPushButton* allow_ = nullptr;
    QPushButton* help_ = nullptr;

    QWidget* unavailable_ = nullptr;
    ui::ToneLabel* unavailableText_ = nullptr;

    QWidget* loading_ = nullptr;

    QWidget* tabs_ = nullptr;
    QLabel* count_ = nullptr;
    QWidget* progress_ = nullptr;
    ui::ToneLabel* progressText_ = nullptr;
    ui::SmallButton* preview_ = nullptr;
    ui::SmallButton* reload_ = nullptr;
    ui::AdaptiveGridLayout* grid_ = nullptr;
    ui::ToneLabel* note_ = nullptr;
    QHash<QString, TabCard*> cardsByID_;
    QList<TabCard*> shownCards_;

    QPushButton* back_ = nullptr;
    QPushButton* useCurrent_ = nullptr;
};

} // namespace bastovin::setup
