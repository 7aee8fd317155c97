// The crop editor in its states, and the area selector as it lies over a window on the desktop.

#include "Scene.h"
#include "model/CropMemory.h"
#include "model/RecordingOptions.h"
#include "model/SettingsKeys.h"
#include "model/SettingsStore.h"
#include "platform/PlatformError.h"
#include "setup/AreaSelector.h"
#include "setup/AreaSelectorView.h"
#include "setup/CropBoxOverlay.h"
#include "setup/CropEditorSheet.h"
#include "setup/SelectorPanel.h"
#include "ui/Theme.h"
#include "workflow/WindowSource.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace bastovin;
using namespace bastovin::setup;
using bastovin::screenshots::Scene;
using bastovin::screenshots::SceneRegistration;

namespace {

// The window being cropped, in its own points.
const QSize windowPoints(1440, 900);

// A made-up photo-library window: a sidebar, a toolbar and a grid of coloured tiles, in the
// scheme's colours.
QImage libraryWindow(QSize size, const QPalette& palette)
{
    const bool dark = palette.color(QPalette::Window).lightnessF() < 0.5;
    const QColor page = dark ? QColor(0x1e, 0x1f, 0x24) : QColor(0xfb, 0xfb, 0xfd);
    const QColor side = dark ? QColor(0x27, 0x29, 0x30) : QColor(0xee, 0xef, 0xf3);
    const QColor ink = dark ? QColor(0xe6, 0xe7, 0xec) : QColor(0x2b, 0x2d, 0x34);
    const QColor faint = ui::theme::withOpacity(ink, 0.16);

    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(page);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const qreal u = size.width() / 144.0; // one tenth of a point of the 1440-point window

    // Sidebar with a selected row.
    const QRectF sidebar(0, 0, 30 * u, size.height());
    p.fillRect(sidebar, side);
    for (int i = 0; i < 3; ++i) {
        p.setBrush(QColor::fromHsv(i * 40, 170, 235));
        p.drawEllipse(QPointF(3 * u + i * 2.4 * u, 3 * u), 0.8 * u, 0.8 * u);
    }
    p.setBrush(ui::theme::withOpacity(ui::theme::accent(palette), 0.22));
    p.drawRoundedRect(QRectF(2 * u, 14.2 * u, 26 * u, 3.6 * u), 0.8 * u, 0.8 * u);
    for (int i = 0; i < 9; ++i) {
        p.setBrush(i == 1 ? ui::theme::accent(palette) : faint);
        p.drawRoundedRect(QRectF(3.5 * u, 9.5 * u + i * 4.6 * u, 2 * u, 2 * u), 0.5 * u, 0.5 * u);
        p.setBrush(i == 1 ? ui::theme::withOpacity(ink, 0.7) : faint);
        p.drawRoundedRect(QRectF(7 * u, 10 * u + i * 4.6 * u, (12 + (i * 5) % 9) * u, 1 * u), 0.5 * u, 0.5 * u);
    }

    // Toolbar: title, a search capsule and two buttons.
    p.setBrush(ui::theme::withOpacity(ink, 0.8));
    p.drawRoundedRect(QRectF(34 * u, 3.2 * u, 18 * u, 1.8 * u), 0.9 * u, 0.9 * u);
    p.setBrush(faint);
    p.drawRoundedRect(QRectF(96 * u, 2.4 * u, 28 * u, 3.4 * u), 1.7 * u, 1.7 * u);
    p.drawEllipse(QRectF(127 * u, 2.4 * u, 3.4 * u, 3.4 * u));
    p.drawEllipse(QRectF(132 * u, 2.4 * u, 3.4 * u, 3.4 * u));
    p.fillRect(QRectF(30 * u, 8 * u, size.width() - 30 * u, 0.12 * u), faint);

    // Photo tiles: soft gradients with a hill and a sun, like landscapes.
    const int columns = 5;
    const qreal gap = 1.6 * u;
    const qreal left = 34 * u;
    const qreal tile = (size.width() - left - 4 * u - (columns - 1) * gap) / columns;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < columns; ++column) {
            const int n = row * columns + column;
            const QRectF r(left + column * (tile + gap), 11 * u + row * (tile * 0.72 + gap), tile, tile * 0.72);
            if (r.top() > size.height())
                continue;
            QLinearGradient sky(r.topLeft(), r.bottomLeft());
            const int hue = (n * 47 + 190) % 360;
            sky.setColorAt(0, QColor::fromHsv(hue, 90, dark ? 200 : 245));
            sky.setColorAt(1, QColor::fromHsv((hue + 30) % 360, 140, dark ? 150 : 215));
            QPainterPath frame;
            frame.addRoundedRect(r, 0.9 * u, 0.9 * u);
            p.save();
            p.setClipPath(frame);
            p.fillRect(r, sky);
            p.setBrush(QColor::fromHsv((hue + 200) % 360, 120, dark ? 110 : 160));
            p.drawEllipse(QPointF(r.left() + r.width() * (0.25 + (n % 3) * 0.2), r.bottom() + r.height() * 0.35),
                r.width() * 0.7, r.height() * 0.6);
            p.setBrush(QColor(255, 255, 255, 200));
            p.drawEllipse(QPointF(r.right() - r.width() * 0.22, r.top() + r.height() * 0.28), r.height() * 0.09,
                r.height() * 0.09);
            p.restore();
        }
    return image;
}

// The settings the scenes read: a store of their own with the program's defaults.
struct SceneSettings {
    SceneSettings() { RecordingOptions::registerDefaults(store); }

    void setCrop(std::optional<RectD> crop)
    {
        store.set(keys::customCropEnabled, crop.has_value());
        const RectD r = crop.value_or(RectD::unit());
        store.set(keys::cropX, r.x);
        store.set(keys::cropY, r.y);
        store.set(keys::cropW, r.w);
        store.set(keys::cropH, r.h);
    }

    QTemporaryDir dir;
    SettingsStore store { dir.filePath(QStringLiteral("settings.json")) };
    CropMemory crops { store };
};

SceneSettings& sceneSettings()
{
    static SceneSettings settings;
    return settings;
}

CaptureWindow croppedWindow()
{
    CaptureWindow window;
    window.id = 1;
    window.title = QStringLiteral("Photos — Summer");
    window.appName = QStringLiteral("Photos");
    window.frame = { 0, 0, double(windowPoints.width()), double(windowPoints.height()) };
    return window;
}

// The editor as a widget of the scene's window, over the made-up window's picture.
QWidget* editorWith(std::optional<RectD> crop)
{
    sceneSettings().setCrop(crop);
    const QImage picture = libraryWindow(windowPoints, QApplication::palette());
    auto* editor = new CropEditorSheet(croppedWindow(), picture,
        CropEditorServices { &sceneSettings().store, &sceneSettings().crops, nullptr });
    editor->setWindowFlags(Qt::Widget);
    return editor;
}

QPushButton* buttonNamed(QWidget* in, const QString& text)
{
    for (auto* button : in->findChildren<QPushButton*>())
        if (button->text() == text)
            return button;
    return nullptr;
}

// A box near the window's top: its size label sits inside it.
const SceneRegistration editor({ QStringLiteral("crop-editor"), { 800, 640 },
    [] { return editorWith(RectD { 0.31, 0.03, 0.62, 0.58 }); } });

// The crop in force is the whole window: the hint instead of the box.
const SceneRegistration editorFull({ QStringLiteral("crop-editor-full"), { 800, 640 },
    [] { return editorWith(std::nullopt); } });

// After "16:9" on a smaller box.
const SceneRegistration editorAspect({ QStringLiteral("crop-editor-16x9"), { 800, 640 },
    [] { return editorWith(RectD { 0.3, 0.35, 0.4, 0.3 }); },
    [](QWidget* content) {
        if (QPushButton* wide = buttonNamed(content, QStringLiteral("16:9")))
            wide->click();
    } });

// A window of this program standing in for another's: the selector covers it and shows its
// picture as it would on an X server without a compositing manager.
class StandInWindow final : public QWidget {
public:
    explicit StandInWindow(QSize size)
        : picture_(libraryWindow(size, QApplication::palette()))
    {
        setWindowTitle(QStringLiteral("Photos"));
        setFixedSize(size);
    }
    const QImage& picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.drawImage(0, 0, picture_);
    }

private:
    QImage picture_;
};

// Hands out the stand-in's picture and no listing (the selector keeps the frame it was given).
class StandInSource final : public IWindowSource {
public:
    explicit StandInSource(QImage picture)
        : picture_(std::move(picture))
    {
    }
    QCoro::Task<std::vector<CaptureWindow>> listWindows() override { co_return std::vector<CaptureWindow> {}; }
    QCoro::Task<QImage> thumbnail(const CaptureWindow&, int) override
    {
        throw PlatformError(QStringLiteral("x11"), 1, QStringLiteral("none"));
        co_return QImage();
    }
    QCoro::Task<CaptureService::Screenshot> snapshot(const CaptureWindow&) override
    {
        co_return CaptureService::Screenshot { QImage(picture_), 1 };
    }

private:
    QImage picture_;
};

// The desktop under a running selection, grabbed from the screen: the panel over the window,
// with a box drawn.
class SelectorShot final : public QLabel {
public:
    SelectorShot() { setAlignment(Qt::AlignCenter); }

    void take(QSize size)
    {
        StandInWindow window(size);
        window.move(40, 40);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window, 10000))
            return;
        CaptureWindow target = croppedWindow();
        target.id = quint32(window.winId());
        // The window's frame as X gives it, in device pixels.
        const QRect client = window.geometry();
        const qreal ratio = window.devicePixelRatioF();
        target.frame = { client.x() * ratio, client.y() * ratio, client.width() * ratio, client.height() * ratio };

        sceneSettings().setCrop(RectD { 0.24, 0.12, 0.52, 0.62 });
        AreaSelectorServices services;
        services.crops = &sceneSettings().crops;
        services.windows = std::make_shared<StandInSource>(window.picture());
        services.isComposited = [] { return false; };
        services.settle = std::chrono::milliseconds(0);
        AreaSelector selector(services);
        auto selection = selector.select(target);
        if (!QTest::qWaitFor([&] { return selector.panel() && selector.panel()->isVisible(); }, 10000))
            return;
        SelectorPanel* panel = selector.panel();
        if (!QTest::qWaitForWindowExposed(panel, 10000))
            return;
        // The panel's first paint goes out on this connection before the screen is read.
        QApplication::processEvents();
        if (QScreen* screen = QGuiApplication::primaryScreen())
            setPixmap(screen->grabWindow(0, client.x(), client.y(), client.width(), client.height()));
        panel->finish(std::nullopt);
        QCoro::waitFor(std::move(selection));
    }
};

const QSize selectorWindow(960, 600);

const SceneRegistration selector({ QStringLiteral("area-selector"), selectorWindow, [] { return new SelectorShot; },
    [](QWidget* content) { static_cast<SelectorShot*>(content)->take(selectorWindow); } });

} // namespace
