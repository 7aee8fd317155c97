/*
 * Maps three painted widget classes to accessibility roles by class name, through a factory handed
 * to the shared installer.
 */
#include "setup/CropAccessibility.h"
#include "ui/KitAccessibility.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace bastovin::setup {

namespace {

QAccessibleInterface* factory(const QString& className, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return nullptr;
    if (className == u"bastovin::setup::CropBoxOverlay")
        return new QAccessibleWidget(widget, QAccessible::Canvas);
    if (className == u"bastovin::setup::CropCanvas")
        return new QAccessibleWidget(widget, QAccessible::Graphic);
    if (className == u"bastovin::setup::SelectorBar")
        return new QAccessibleWidget(widget, QAccessible::ToolBar);
    // Null means this factory has no answer, which leaves the object to Qt's other factories. The
    // names above must match the classes, namespace included.
    return nullptr;
}

} // namespace

void installCropAccessibility()
{
    ui::accessibility::installFactoryOnce(factory);
}

} // namespace bastovin::setup
