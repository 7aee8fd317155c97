#pragma once

#include "engine/AudioDevice.h"
#include "model/AppCategory.h"
#include "model/CaptureWindow.h"
#include "workflow/Clock.h"
#include "workflow/RecorderState.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

namespace bastovin {

class IWindowSource;
class RecorderViewModel;
struct RecorderSeams;

// The recorder's window catalogue: the capturable windows, their pictures, the chosen window
// (the one selection the tabs and the recording agree on), the microphones, the set-up step,
// and the live refresh while the user looks at the list. Lives on the main thread; every
// observed property has its own change signal, emitted only on a real change (storing one
// picture always tells).
class RecorderWindows : public QObject {
    Q_OBJECT
public:
    using Step = RecorderStep;
    using Windows = QList<CaptureWindow>;
    using Thumbnails = QHash<quint32, QImage>;
    using Microphones = std::vector<AudioDevice>;
    using WindowID = std::optional<quint32>;

private:
    Q_PROPERTY(Windows windows READ windows NOTIFY windowsChanged)
    Q_PROPERTY(Thumbnails thumbnails READ thumbnails NOTIFY thumbnailsChanged)
    Q_PROPERTY(WindowID selectedWindowID READ selectedWindowID NOTIFY selectedWindowIDChanged)
    Q_PROPERTY(bool isLoadingWindows READ isLoadingWindows NOTIFY isLoadingWindowsChanged)
    Q_PROPERTY(Microphones microphones READ microphones NOTIFY microphonesChanged)
    Q_PROPERTY(Step step READ step NOTIFY stepChanged)
    Q_PROPERTY(AppCategory shownCategory READ shownCategory NOTIFY shownCategoryChanged)

public:
    // `seams` and the recorder outlive the catalogue.
    RecorderWindows(RecorderSeams& seams, RecorderViewModel& recorder);
    ~RecorderWindows() override;

    // ---- Observed ----
    const Windows& windows() const { return windows_; }
    const Thumbnails& thumbnails() const { return thumbnails_; }
    WindowID selectedWindowID() const { return selectedWindowID_; }
    bool isLoadingWindows() const { return isLoadingWindows_; }
    const Microphones& microphones() const { return microphones_; }
    Step step() const { return step_; }
    // The category the window picker shows, whose windows get pictures: the stored
    // "windowCategory", or All while the picker shows every window in its place.
    AppCategory shownCategory() const { return shownCategory_; }

    // ---- Derived ----
    // The listed window with the selected id.
    std::optional<CaptureWindow> selectedWindow() const;
    // The steps the pager shows: window, tab, options for a chosen browser window; window,
    // options otherwise.
    QList<Step> visibleSteps() const;
    static bool isBrowserWindow(const CaptureWindow& window);
    // The listed windows of a category, in listing order (`all`: every one).
    Windows windowsInCategory(AppCategory category) const;
    qsizetype windowCount(AppCategory category) const;

    // ---- Operations ----
    // Lists windows and microphones again, keeps the selection valid, updates thumbnails and,
    // for a chosen browser window, its tabs. A refresh while one runs returns at once.
    QCoro::Task<> refreshWindows();
    // Lists the microphones again (the set-up's Device picker, each time it appears).
    QCoro::Task<> reloadMicrophones();
    // Chooses a window without leaving the step (idle only).
    void selectWindow(const CaptureWindow& window);
    // Chooses a window and moves to the next step (idle only).
    void pickWindow(const CaptureWindow& window);
    // Thumbnails, 520 pixels wide, for the first 36 on-screen windows of the shown category and
    // the chosen window wherever it is: at most 6 at a time, each stored as it arrives.
    QCoro::Task<> loadThumbnails();
    // The picker shows All in place of the stored category, or no longer does. The stored
    // choice stays as it is; a new stored choice ends the showing of All too.
    void setShowingAll(bool showingAll);
    // A refresh every 60 s while idle on the window step with the program active, and one when
    // the program becomes active more than 10 s after the last. Until stopLiveUpdates.
    void startLiveUpdates();
    void stopLiveUpdates();
    // Ignored for a step the pager does not show, except the window step.
    void setStep(Step step);
    // One shown step back (idle only).
    void goBack();
    // Stores the newest picture of a listed window.
    void storeThumbnail(quint32 windowID, const QImage& image);

    // The width in pixels of every window and tab picture the recorder takes.
    static constexpr int kPictureWidth = 520;

signals:
    void windowsChanged();
    // One window's picture was stored.
    void thumbnailChanged(quint32 windowID);
    // Any change of the pictures, one stored or several dropped.
    void thumbnailsChanged();
    void selectedWindowIDChanged();
    void isLoadingWindowsChanged(bool loading);
    void microphonesChanged();
    void stepChanged(RecorderStep step);
    void shownCategoryChanged(AppCategory category);

private:
    friend struct RecorderTestAccess;
    struct LoadingWindows;

    void setWindows(const Windows& windows);
    // Every assignment, equal or not, restores the crop of the chosen window's application.
    void setSelectedWindowID(WindowID id);
    void setIsLoadingWindows(bool loading);
    void setMicrophones(const Microphones& microphones);
    void pruneThumbnails();
    void refreshShownCategory();
    // A chosen window without a picture gets one at once, for the record step's preview.
    void pictureChosen(const CaptureWindow& window);
    // Posted work of the live updates.
    QCoro::Task<> livePass(QPointer<QTimer> timer);
    void applicationBecameActive();
    static QCoro::Task<> takeThumbnail(
        QPointer<RecorderWindows> catalogue, std::shared_ptr<IWindowSource> source, CaptureWindow window);

    RecorderSeams& seams_;
    RecorderViewModel& recorder_;

    Windows windows_;
    Thumbnails thumbnails_;
    WindowID selectedWindowID_;
    bool isLoadingWindows_ = false;
    Microphones microphones_;
    Step step_ = Step::window;
    bool showingAll_ = false;
    AppCategory shownCategory_ = AppCategory::browsers;

    QPointer<QTimer> liveTimer_;
    QMetaObject::Connection activeObserver_;
    std::optional<IClock::TimePoint> lastWindowRefresh_; // none: never
};

} // namespace bastovin
