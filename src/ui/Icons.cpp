/*
 * Draws the symbols as single-colour pictures from SVG resources. Both paint and the QIcon engine
 * end in pixmap, which renders once per icon, size, ratio and colour and then serves the result
 * from QPixmapCache while it stays there. Behind that, the parsed drawings sit in a table filled
 * on first use. Icons without a fixed colour look theirs up in the application palette at each
 * request, so they follow a palette change.
 */
#include "ui/Icons.h"

#include <QApplication>
#include <QIconEngine>
#include <QImage>
#include <QLoggingCategory>
#include <QPainter>
#include <QPalette>
#include <QPixmapCache>
#include <QSvgRenderer>
#include <QtMath>
#include <array>
#include <cmath>
#include <memory>

Q_LOGGING_CATEGORY(lcIcons, "bastovin.ui.icons")

// The drawings live in a resource of this static library; naming its initialiser here makes
// the linker keep it.
static void initIconResources()
{
    // The macro declares a global function, so it has to be used outside any namespace.
    Q_INIT_RESOURCE(icons);
}

namespace bastovin::ui::icons {

namespace {

// Loads a drawing on first request and keeps it until the program ends; callers borrow the
// pointer, which is never null. A drawing that fails to load keeps its slot too, so the warning
// comes once per icon.
QSvgRenderer* renderer(Icon icon)
{
    static std::array<std::unique_ptr<QSvgRenderer>, iconTable.size()> renderers;
    static const bool loaded = [] {
        initIconResources();
        return true;
    }();
    Q_UNUSED(loaded);
    auto& slot = renderers[static_cast<std::size_t>(icon)];
    if (!slot) {
        const QString path = QStringLiteral(":/bastovin/icons/%1.svg").arg(iconName(icon));
        slot = std::make_unique<QSvgRenderer>(path);
        if (!slot->isValid())
            qCWarning(lcIcons) << "symbol drawing does not load:" << path;
    }
    return slot.get();
}

class TintedIconEngine : public QIconEngine {
public:
    TintedIconEngine(Icon icon, std::optional<QColor> colour)
        : icon_(icon)
        , colour_(colour)
    {
    }

    QIconEngine* clone() const override { return new TintedIconEngine(icon_, colour_); }
    QString key() const override { return QStringLiteral("bastovin-symbol"); }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        const int side = std::min(size.width(), size.height());
        return { side, side };
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale) override
    {
        const int side = std::min(size.width(), size.height());
        return icons::pixmap(icon_, side, colourFor(mode), scale);
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        icons::paint(*painter, icon_, QRectF(rect), colourFor(mode));
    }

private:
    // The order of the tests matters: disabled beats even a fixed colour, and a fixed colour beats
    // the selected one.
    QColor colourFor(QIcon::Mode mode) const
    {
        const QPalette palette = QApplication::palette();
        if (mode == QIcon::Disabled)
            return palette.color(QPalette::Disabled, QPalette::ButtonText);
        if (colour_)
            return *colour_;
        if (mode == QIcon::Selected)
            return palette.color(QPalette::Active, QPalette::HighlightedText);
        return palette.color(QPalette::Active, QPalette::ButtonText);
    }

    Icon icon_;
    std::optional<QColor> colour_;
};

} // namespace

QPixmap pixmap(Icon icon, int pixels, const QColor& colour, qreal devicePixelRatio)
{
    if (pixels <= 0)
        return {};
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    // The key names everything that changes the pixels, alpha included: chevronLeft at 16, ratio
    // 2, in opaque red ends in "chevron.left:16:2:ffff0000".
    const QString key = QStringLiteral("bastovin-symbol:%1:%2:%3:%4")
                            .arg(iconName(icon))
                            .arg(pixels)
                            .arg(ratio)
                            .arg(colour.rgba(), 8, 16, QLatin1Char('0'));
    QPixmap cached;
    if (QPixmapCache::find(key, &cached))
        return cached;

    // Rounded up to whole pixels: 13 at ratio 1.25 is 16.25, hence 17.
    const int side = qCeil(pixels * ratio);
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The painter has to end before the image is moved into the pixmap, hence the inner block.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer(icon)->render(&painter, QRectF(0, 0, side, side));
        // Keep the drawing's coverage, take the colour.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), colour);
    }
    QPixmap result = QPixmap::fromImage(std::move(image));
    result.setDevicePixelRatio(ratio);
    QPixmapCache::insert(key, result);
    return result;
}

void paint(QPainter& painter, Icon icon, const QRectF& rect, const QColor& colour)
{
    const qreal side = std::min(rect.width(), rect.height());
    if (side <= 0)
        return;
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QPixmap picture = pixmap(icon, qRound(side), colour, ratio);
    // Rounding up can make the picture larger than asked (17 pixels at 1.25 are 13.6), so it is
    // centred by its real size.
    const QSizeF logical = QSizeF(picture.size()) / picture.devicePixelRatio();
    // On whole device pixels, so thin strokes stay sharp.
    const auto snap = [ratio](qreal v) { return std::round(v * ratio) / ratio; };
    // At ratio 2, a corner at 10.3 becomes 20.6, then 21, then 10.5.
    const QPointF topLeft(
        snap(rect.center().x() - logical.width() / 2), snap(rect.center().y() - logical.height() / 2));
    painter.drawPixmap(topLeft, picture);
}

QIcon icon(Icon which)
{
    // The QIcon takes ownership of the engine.
    return QIcon(new TintedIconEngine(which, std::nullopt));
}

QIcon icon(Icon which, const QColor& colour)
{
    return QIcon(new TintedIconEngine(which, colour));
}

// Loads the drawing if it has not been asked for yet, so a first call for one that fails also logs
// the warning.
bool isAvailable(Icon which)
{
    return renderer(which)->isValid();
}

} // namespace bastovin::ui::icons
