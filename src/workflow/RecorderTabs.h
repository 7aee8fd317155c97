#pragma once

#include "model/CaptureWindow.h"
#include "platform/browser/ChromeWindow.h"
#include "platform/browser/Tab.h"
#include "workflow/RecorderState.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

namespace bastovin {

class RecorderViewModel;
class RecorderWindows;
struct RecorderSeams;

// The browser tabs of the chosen window: their listing, which of the browser's windows it is,
// switching tabs, a preview picture of each, and the toolbar cut. Part of the recorder: it
// works on the window the catalogue has selected, and a result that comes back after another
// window was chosen is dropped. Lives on the main thread; every observed property has its own
// change signal, emitted only on a real change (storing one picture always tells).
class RecorderTabs : public QObject {
    Q_OBJECT
public:
    using TabThumbnails = QHash<QString, QImage>;
    using ChromeWindow = browser::ChromeWindow;
    using Tab = browser::Tab;
    using OptionalText = std::optional<QString>;
    using OptionalProgress = std::optional<TabPreviewProgress>;
    using OptionalChromeWindow = std::optional<ChromeWindow>;

private:
    Q_PROPERTY(TabsState tabsState READ tabsState NOTIFY tabsStateChanged)
    Q_PROPERTY(OptionalText activatingTabID READ activatingTabID NOTIFY activatingTabIDChanged)
    Q_PROPERTY(bool isCapturingTabPreviews READ isCapturingTabPreviews NOTIFY isCapturingTabPreviewsChanged)
    Q_PROPERTY(TabThumbnails tabThumbnails READ tabThumbnails NOTIFY tabThumbnailsChanged)
    Q_PROPERTY(OptionalProgress tabPreviewProgress READ tabPreviewProgress NOTIFY tabPreviewProgressChanged)
    Q_PROPERTY(OptionalChromeWindow chromeTabs READ chromeTabs NOTIFY chromeTabsChanged)
    Q_PROPERTY(bool isDetectingToolbar READ isDetectingToolbar NOTIFY isDetectingToolbarChanged)
    Q_PROPERTY(OptionalText toolbarNote READ toolbarNote NOTIFY toolbarNoteChanged)

public:
    // `seams`, the catalogue and the recorder outlive the tabs.
    RecorderTabs(RecorderSeams& seams, RecorderWindows& windows, RecorderViewModel& recorder);

    // ---- Observed ----
    const TabsState& tabsState() const { return tabsState_; }
    const OptionalText& activatingTabID() const { return activatingTabID_; }
    bool isCapturingTabPreviews() const { return isCapturingTabPreviews_; }
    const TabThumbnails& tabThumbnails() const { return tabThumbnails_; }
    const OptionalProgress& tabPreviewProgress() const { return tabPreviewProgress_; }
    const OptionalChromeWindow& chromeTabs() const { return chromeTabs_; }
    bool isDetectingToolbar() const { return isDetectingToolbar_; }
    const OptionalText& toolbarNote() const { return toolbarNote_; }

    // ---- Operations ----
    // Lists the tabs of the chosen browser window into `chromeTabs`. A listing that comes back
    // after another window was chosen, a failure as much as a success, changes nothing.
    QCoro::Task<> loadTabs();
    // Which of the browser's windows (as the browser lists them) the captured window is: by
    // its frame, else by the active tab's title and the stacking order (read off the main
    // thread), else by position.
    QCoro::Task<std::optional<ChromeWindow>> matchChromeWindow(
        std::vector<ChromeWindow> browserWindows, CaptureWindow captured) const;
    // The tab card's choice: makes the browser show the tab, then moves on to the options.
    // One activation at a time.
    QCoro::Task<> activateTab(Tab tab);
    // Makes the browser show the tab in the chosen window and takes a new picture of it;
    // true when the browser switched.
    QCoro::Task<bool> switchToTab(Tab tab);
    // A picture of each of the first 30 tabs, brought to the front one after the other; the
    // browser is then put back on the tab the user had in front. Only when idle, and a
    // recording that begins meanwhile ends the run where it is.
    QCoro::Task<> captureTabPreviews();
    // Measures the chosen window's toolbar and moves the crop's top edge below it.
    QCoro::Task<> detectToolbar();
    // Explains how to let the program reach the browser's tabs.
    void openAutomationSettings();

    // A window was chosen: what was listed for the one before is forgotten, and a browser
    // window's tabs are listed on the next pass. `picked`: the user moved on with it, so the
    // toolbar note goes too and, with "hideToolbar" on, the toolbar is measured.
    void windowChosen(const CaptureWindow& window, bool picked);

signals:
    void tabsStateChanged();
    void activatingTabIDChanged();
    void isCapturingTabPreviewsChanged(bool capturing);
    void tabThumbnailChanged(const QString& previewKey);
    void tabThumbnailsChanged();
    void tabPreviewProgressChanged();
    void chromeTabsChanged();
    void isDetectingToolbarChanged(bool detecting);
    void toolbarNoteChanged();

private:
    friend struct RecorderTestAccess;
    struct ActivatingTab;
    struct CapturingTabPreviews;

    void setTabsState(const TabsState& state);
    void setActivatingTabID(const OptionalText& id);
    void setIsCapturingTabPreviews(bool capturing);
    void setTabPreviewProgress(const OptionalProgress& progress);
    void setChromeTabs(const OptionalChromeWindow& window);
    void setIsDetectingToolbar(bool detecting);
    void setToolbarNote(const OptionalText& note);
    void storeTabThumbnail(const QString& previewKey, const QImage& image);

    RecorderSeams& seams_;
    RecorderWindows& windows_;
    RecorderViewModel& recorder_;

    TabsState tabsState_ = TabsState::idle();
    OptionalText activatingTabID_;
    bool isCapturingTabPreviews_ = false;
    TabThumbnails tabThumbnails_;
    OptionalProgress tabPreviewProgress_;
    OptionalChromeWindow chromeTabs_;
    bool isDetectingToolbar_ = false;
    OptionalText toolbarNote_;
};

} // namespace bastovin
