/*
 * Paints the colour straight from the settings at each repaint and keeps no copy; a change under
 * its own key asks for a repaint. The store and the characters behind key_ are only referred to,
 * so both must outlive the widget.
 */
#include "ui/ColorWell.h"

#include "model/HexColor.h"
#include "model/SettingsStore.h"
#include "ui/KitAccessibility.h"
#include "ui/Theme.h"

#include <QPainter>

namespace bastovin::ui {

ColorWell::ColorWell(SettingsStore& settings, QLatin1StringView key, const QString& name, QWidget* parent)
    : QAbstractButton(parent)
    , settings_(settings)
    , key_(key)
{
    accessibility::install();
    setAccessibleName(name);
    setToolTip(name);
    setFixedSize(38, 22);
    setFocusPolicy(Qt::TabFocus);
    connect(&settings_, &SettingsStore::changed, this, [this](const QString& changed) {
        if (changed == key_)
            update();
    });
}

void ColorWell::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by 1 so the 2-wide focus outline, centred on this edge, stays inside the widget.
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setPen(QPen(theme::cardStroke(palette()).darker(), 1));
    p.setBrush(colorFromHex(settings_.stringValue(key_)));
    p.drawRoundedRect(r, 5, 5);
    if (hasFocus()) {
        p.setPen(QPen(theme::accent(palette()), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r, 5, 5);
    }
}

} // namespace bastovin::ui
