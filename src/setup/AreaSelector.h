#pragma once

#include "model/CaptureWindow.h"
#include "model/Geometry.h"

#include <QObject>
#include <QPointer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace bastovin {
class CropMemory;
class IWindowSource;
} // namespace bastovin

namespace bastovin::setup {

class SelectorPanel;

// What a selection reaches outside itself. The crop memory and the window source belong to the
// application and outlive the selector.
struct AreaSelectorServices {
    // The crop in force, to start from.
    CropMemory* crops = nullptr;
    // The window's current place (a fresh listing) and, without a compositing manager, its
    // picture.
    std::shared_ptr<IWindowSource> windows;
    // Brings the window to the front before the panel covers it.
    std::function<void(const CaptureWindow&)> activate;
    // Whether a compositing manager runs, so the panel can be translucent.
    std::function<bool()> isComposited;
    // The window's time to come forward before the panel is laid over it.
    std::chrono::milliseconds settle { 450 };

    // The X desktop: the window manager activates the window; the compositing manager's
    // selection tells whether one runs.
    static AreaSelectorServices forDesktop(CropMemory& crops, std::shared_ptr<IWindowSource> windows);
};

// Lets the user draw the crop directly over a window on the desktop: brings the window forward,
// lays a panel exactly over its client area with the crop box and a control bar, and hands back
// the chosen unit rectangle of the window, or nothing on cancel. It stores nothing. One
// selection runs at a time; the application keeps one selector for all its screens.
class AreaSelector : public QObject {
    Q_OBJECT
public:
    explicit AreaSelector(AreaSelectorServices services, QObject* parent = nullptr);
    ~AreaSelector() override;

    // The chosen rectangle (exactly the unit square for "Full window"); nothing when the user
    // cancelled or another selection is under way (at once, leaving that one alone). Never
    // throws. There is no time-out.
    QCoro::Task<std::optional<RectD>> select(CaptureWindow window);

    bool isSelecting() const { return selecting_; }
    // The panel of the selection under way, once it is shown.
    SelectorPanel* panel() const;

signals:
    void panelShown();

private:
    struct Selecting;

    // The window as it is now: its listed entry when the listing has it, else as given.
    QCoro::Task<CaptureWindow> freshWindow(CaptureWindow window);
    QCoro::Task<QImage> pictureOf(CaptureWindow window);
    void showPanel(SelectorPanel* panel);

    AreaSelectorServices services_;
    bool selecting_ = false;
    QPointer<SelectorPanel> panel_;
};

// A selection through `selector` that outlives it safely: once the selector is gone, every
// selection ends without an area.
std::function<QCoro::Task<std::optional<RectD>>(const CaptureWindow&)> areaSelection(AreaSelector& selector);

} // namespace bastovin::setup
