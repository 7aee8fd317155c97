/*
 * Describes the player's custom-painted widgets to Qt's accessibility layer. The registered
 * factory is asked with a class name and an object; it answers for two widgets and returns null
 * for others, which leaves them to Qt's other factories. The timeline's value is read from its
 * model at each request, so it needs no copy of the selection.
 */
#include "player/PlayerAccessibility.h"
#include "ui/KitAccessibility.h"

#include "player/PlayerSheetModel.h"
#include "player/PlayerTexts.h"
#include "player/TrimRules.h"
#include "player/TrimTimeline.h"

#include <QAccessibleWidget>

namespace bastovin::playerAccessibility {

namespace {

class TimelineAccessible : public QAccessibleWidget {
public:
    explicit TimelineAccessible(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::Slider)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value) {
            // The cast holds because the factory makes this object only for a TrimTimeline.
            const PlayerSheetModel& model = static_cast<const TrimTimeline*>(widget())->model();
            return QString::fromUtf16(playerTexts::start) + u' ' + trim::formatTime(model.startT()) + QStringLiteral(", ")
                + QString::fromUtf16(playerTexts::end) + u' ' + trim::formatTime(model.endT());
        }
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* factory(const QString& className, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return nullptr;
    // Names are compared with their namespace, so a widget that is renamed or moved has to be
    // changed here too.
    if (className == u"bastovin::VideoSurface")
        return new QAccessibleWidget(widget, QAccessible::Animation);
    if (className == u"bastovin::TrimTimeline")
        return new TimelineAccessible(widget);
    return nullptr;
}

} // namespace

void install()
{
    ui::accessibility::installFactoryOnce(factory);
}

} // namespace bastovin::playerAccessibility
