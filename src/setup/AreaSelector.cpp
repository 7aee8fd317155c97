/*
 * Runs one on-screen crop selection as a coroutine. It looks up the window's present place, brings
 * the window forward, waits for it to settle, reads the crop to start from and, if the panel
 * cannot be translucent, takes the window's picture; then it shows the panel and waits for its
 * answer. Failures to list, activate or picture the window are logged and the selection goes on
 * with less. The selector may be destroyed during the waits before the panel is up, so each is
 * followed by a check before members are used again.
 */
#include "setup/AreaSelector.h"

#include "model/CropMemory.h"
#include "platform/x11/CompositingManager.h"
#include "platform/x11/WindowActivation.h"
#include "setup/CropGeometry.h"
#include "setup/CropLog.h"
#include "setup/SelectorPanel.h"
#include "workflow/ScreenPixels.h"
#include "workflow/WindowSource.h"

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

namespace bastovin::setup {

// Marks the selector busy for the life of one selection, however it ends, and even when the
// selector goes first.
struct AreaSelector::Selecting {
    explicit Selecting(AreaSelector* selector)
        : owner(selector)
    {
        owner->selecting_ = true;
    }
    ~Selecting()
    {
        // The pointer is null once the selector is gone, and then there is nothing left to reset.
        if (owner) {
            owner->selecting_ = false;
            owner->panel_ = nullptr;
        }
    }
    // A copy would clear the busy flag when it died, while the selection still runs.
    Selecting(const Selecting&) = delete;
    Selecting& operator=(const Selecting&) = delete;

    QPointer<AreaSelector> owner;
};

namespace {

void activateOnDesktop(const CaptureWindow& window)
{
    try {
        // The connection lives for this call alone. An error stays here, since a window that does
        // not come forward is no reason to give up the selection.
        x11::Connection connection;
        if (!x11::activateWindow(connection, window.id))
            qCInfo(lcCrop) << "the X server refused to pass on the activation of window" << window.id;
    } catch (const std::exception& error) {
        qCInfo(lcCrop) << "cannot bring window" << window.id << "forward:" << error.what();
    }
}

bool compositingOnDesktop()
{
    try {
        x11::Connection connection;
        return x11::hasCompositingManager(connection);
    } catch (const std::exception& error) {
        qCInfo(lcCrop) << "cannot ask for a compositing manager:" << error.what();
        // Not knowing counts as no compositing manager, which makes the panel show a picture
        // instead of relying on translucency.
        return false;
    }
}

} // namespace

AreaSelectorServices AreaSelectorServices::forDesktop(CropMemory& crops, std::shared_ptr<IWindowSource> windows)
{
    AreaSelectorServices services;
    services.crops = &crops;
    services.windows = std::move(windows);
    services.activate = activateOnDesktop;
    services.isComposited = compositingOnDesktop;
    return services;
}

AreaSelector::AreaSelector(AreaSelectorServices services, QObject* parent)
    : QObject(parent)
    , services_(std::move(services))
{
}

AreaSelector::~AreaSelector() = default;

SelectorPanel* AreaSelector::panel() const
{
    return panel_;
}

QCoro::Task<CaptureWindow> AreaSelector::freshWindow(CaptureWindow window)
{
    if (!services_.windows)
        co_return window;
    try {
        const std::vector<CaptureWindow> listed = co_await services_.windows->listWindows();
        for (const CaptureWindow& entry : listed)
            if (entry.id == window.id)
                co_return CaptureWindow(entry);
    } catch (const std::exception& error) {
        qCInfo(lcCrop) << "no fresh place for window" << window.id << ", the listed one stays:" << error.what();
    }
    // Reached when the listing failed or no longer holds the window.
    co_return window;
}

QCoro::Task<QImage> AreaSelector::pictureOf(CaptureWindow window)
{
    if (!services_.windows)
        co_return QImage();
    try {
        const CaptureService::Screenshot shot = co_await services_.windows->snapshot(window);
        co_return QImage(shot.image);
    } catch (const std::exception& error) {
        qCInfo(lcCrop) << "no picture of window" << window.id << "under the selector:" << error.what();
    }
    // A null image is a valid answer: the panel then simply has no background.
    co_return QImage();
}

QCoro::Task<std::optional<RectD>> AreaSelector::select(CaptureWindow window)
{
    // This has to come before the guard below, whose destructor would otherwise clear the flag of
    // the selection already running.
    if (selecting_)
        co_return std::nullopt;
    const Selecting selecting(this);
    const QPointer<AreaSelector> self(this);

    const CaptureWindow current = co_await freshWindow(std::move(window));
    if (!self)
        co_return std::nullopt;
    if (services_.activate)
        services_.activate(current);
    // The wait serves the picture as well: taken sooner, it could show the window before it has
    // come forward.
    co_await QCoro::sleepFor(services_.settle);
    if (!self)
        co_return std::nullopt;

    // Read after the wait and with the fresh frame's height, so the box starts from the crop as it
    // stands now.
    const RectD inForce = services_.crops ? services_.crops->currentCrop(current.frame.height()) : RectD::unit();
    const bool translucent = services_.isComposited && services_.isComposited();
    // Without a compositing manager the panel cannot show the window through itself: it shows
    // the window's picture, taken now, while the window still lies uncovered.
    QImage picture;
    if (!translucent)
        picture = co_await pictureOf(current);
    if (!self)
        co_return std::nullopt;

    // The coroutine owns the panel, so it goes away however the selection ends. Being declared
    // after the guard, it is destroyed before the selector stops being busy, and two panels never
    // overlap.
    const std::unique_ptr<SelectorPanel> panel = std::make_unique<SelectorPanel>(logicalRect(current.frame),
        QSizeF(current.frame.width(), current.frame.height()), cropbox::startingRect(inForce), translucent);
    panel->setBackground(picture);
    showPanel(panel.get());
    const std::optional<RectD> chosen = co_await qCoro(panel.get(), &SelectorPanel::done);
    // No check is needed after this last wait, because no member is used any more.
    co_return chosen;
}

void AreaSelector::showPanel(SelectorPanel* panel)
{
    // Set before the signal, so a receiver of panelShown can already call panel().
    panel_ = panel;
    panel->present();
    emit panelShown();
}

std::function<QCoro::Task<std::optional<RectD>>(const CaptureWindow&)> areaSelection(AreaSelector& selector)
{
    // The function may be kept longer than the selector, so it holds a pointer that turns null
    // instead of a reference.
    const QPointer<AreaSelector> shared(&selector);
    return [shared](const CaptureWindow& window) -> QCoro::Task<std::optional<RectD>> {
        // This lambda is no coroutine itself; it only passes on a task. The inner one captures
        // nothing, so its task stays valid after the lambda is gone, and select takes its own copy
        // of the window.
        if (!shared)
            return []() -> QCoro::Task<std::optional<RectD>> { co_return std::nullopt; }();
        return shared->select(window);
    };
}

} // namespace bastovin::setup
