#pragma once

#include "workflow/RecorderState.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>

class QAction;

namespace bastovin {
class AppShell;
class RecorderViewModel;
class SettingsStore;
} // namespace bastovin

namespace bastovin::ui {
class NoticeBanner;
class PageTitle;
class PermissionBanner;
} // namespace bastovin::ui

namespace bastovin::setup {

class RefreshAction;
class StepBar;
class StepPager;
class TabStepView;
class WindowPickerStep;

// The recording page of the main window: the step bar, the permission and notice banners, and
// a pager with one page per step (window, tab for a browser window, record). Everything it
// shows comes from the recorder and its permission service; it only calls their operations.
//
// While shown it keeps the recorder's window list: a refresh when it appears and then the
// live updates, which stop when it is hidden; a new category gets its thumbnails.
//
// The main window puts title() and subtitle() in its tool bar with backAction() and
// refreshAction() (Back leading, Refresh trailing), through the page's ui::PageTitle. The actions are also the page's own, so
// Ctrl+R works whenever the page is on screen; each is visible only on its steps and while the
// page is shown.
class RecordingPage : public QWidget {
    Q_OBJECT
public:
    // `settings` holds the window picker's category; `shell` opens a recording in the player
    // and brings the main window forward ("Play" on a notice). Both outlive the page, as does
    // the recorder.
    RecordingPage(
        RecorderViewModel& recorder, SettingsStore& settings, AppShell& shell, QWidget* parent = nullptr);
    ~RecordingPage() override;

    // The record step's content (preview, record bar, options); the page takes it and puts it
    // on the last page in place of any earlier one.
    void setRecordStep(QWidget* content);
    QWidget* recordStep() const;
    // How "Show in Folder" on a notice shows a file; the desktop's file manager unless set.
    void setRevealFile(std::function<void(const QString& path)> reveal);
    // Shows a file that way (the record step's "Reveal" too).
    void revealFile(const QString& path) const;

    // "Windows", "Tabs" or "Record"; the chosen window's application off the window step.
    QString title() const { return title_; }
    QString subtitle() const { return subtitle_; }

    QAction* backAction() const;
    QAction* refreshAction() const;

    StepBar* stepBar() const { return stepBar_; }
    StepPager* pager() const { return pager_; }
    WindowPickerStep* windowStep() const { return windowStep_; }
    TabStepView* tabStep() const { return tabStep_; }
    ui::NoticeBanner* noticeBanner() const { return notice_; }
    ui::PermissionBanner* permissionBanner() const { return permission_; }

signals:
    void titleChanged(const QString& title, const QString& subtitle);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    static QCoro::Task<> refreshThenFollow(
        QPointer<RecordingPage> page, RecorderViewModel* recorder, int visit);

    void refreshSteps(bool animated);
    void refreshTitle();
    void refreshActions();
    void refreshPermissionBanner(bool animated);
    void refreshNotice();

    RecorderViewModel& recorder_;
    SettingsStore& settings_;
    AppShell& shell_;
    std::function<void(const QString&)> reveal_;

    StepBar* stepBar_;
    ui::PermissionBanner* permission_;
    ui::NoticeBanner* notice_;
    StepPager* pager_;
    WindowPickerStep* windowStep_;
    TabStepView* tabStep_;
    QWidget* recordPage_;
    QAction* back_;
    RefreshAction* refresh_;
    ui::PageTitle* pageTitle_ = nullptr;

    QString title_;
    QString subtitle_;
    bool shown_ = false;
    bool painted_ = false;
    int visit_ = 0; // counts shows and hides, so a late refresh knows its visit is over
};

} // namespace bastovin::setup
