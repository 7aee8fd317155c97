#pragma once

#include "model/CaptureWindow.h"
#include "model/Geometry.h"
#include "shell/QuickRecord.h"
#include "workflow/RecorderState.h"

#include <QHash>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace bastovin {
class CropMemory;
class RecorderViewModel;
} // namespace bastovin

namespace bastovin::setup {
class AreaSelector;
}

namespace bastovin::shell {

class AppModel;
class QuickRecordPanel;
class QuickRecordView;

// Owns the quick-record bar: builds its panel when it is shown, places it on the screen, picks
// the window to record from the program in front, and follows the recorder: a countdown or a
// recording brings the bar up (with "floatingControls" on), a failed start or a saved file
// takes it down. The application model owns one for the life of the process. Main thread only.
class QuickRecordController : public QObject, public IQuickRecord {
    Q_OBJECT
public:
    // What the bar reaches outside the application model; tests replace any of it.
    struct Environment {
        // The process of the window in front; none when nothing is in front.
        std::function<std::optional<qint64>()> frontProcess;
        // Where the windows on screen stand: window id to position, 0 in front.
        std::function<QCoro::Task<QHash<quint32, int>>()> stacking;
        // The available area of the main screen; none without a screen.
        std::function<std::optional<QRect>()> availableArea;
        // Whether a compositing manager runs (the bar's corners and shadow show the desktop).
        std::function<bool()> isComposited;
        // Lets the user draw the recorded area over a window; none when cancelled.
        std::function<QCoro::Task<std::optional<RectD>>(const CaptureWindow& window)> selectArea;
        // Makes `crop` the recorded area.
        std::function<void(const RectD& crop)> saveCustomCrop;

        // The X desktop: the active window, the stacking order, the compositing manager, the
        // program's area selector and crop memory (both outlive the controller).
        static Environment forDesktop(CropMemory& crops, setup::AreaSelector& selector);
    };

    QuickRecordController(AppModel& model, Environment environment, QObject* parent = nullptr);
    ~QuickRecordController() override;

    // ---- IQuickRecord ----
    // Closes a shown bar while the recorder is idle; otherwise shows it.
    void toggle() override;
    // Shows the bar at its place and picks the window to record.
    void show() override;

    // Builds the bar when needed, places it (where the user last dragged it, else at its
    // default place) and brings it to the front.
    void present();
    // Takes the bar down and lets it go; the next one starts afresh (Full window).
    void hide();
    // Sizes the panel to its content and places it (see quickRecordFrame).
    void fit(bool force);
    // The bar steps aside while an area is drawn over the window, and comes back.
    void setAside();
    void bringBack();

    // None while the bar is not built.
    QuickRecordPanel* panel() const;
    QuickRecordView* view() const;
    bool isShown() const;
    AppModel& model() const { return model_; }
    const Environment& environment() const { return environment_; }

private:
    void recorderStateChanged(RecorderState state);
    static QCoro::Task<> chooseWindow(QPointer<RecorderViewModel> recorder, std::optional<qint64> front,
        qint64 own, std::function<QCoro::Task<QHash<quint32, int>>()> stacking);
    std::optional<QPoint> anchor() const;

    AppModel& model_;
    Environment environment_;
    QPointer<QuickRecordPanel> panel_;
    QPointer<QuickRecordView> view_;
    RecorderState lastState_ = RecorderState::idle();
    // Where the user last dragged the bar (the middle of its bottom edge).
    std::optional<QPoint> dragged_;
};

} // namespace bastovin::shell
