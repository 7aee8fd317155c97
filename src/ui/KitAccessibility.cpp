#include "ui/KitAccessibility.h"

#include "ui/KitTexts.h"
#include "ui/LevelMeter.h"
#include "ui/LevelMeterRule.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>

namespace bastovin::ui::accessibility {

namespace {

// A painted control with a fixed role and its widget's accessible name, or a default one.
class PaintedAccessible : public QAccessibleWidget {
public:
    PaintedAccessible(QWidget* widget, QAccessible::Role role, QString defaultName = {}, bool busy = false)
        : QAccessibleWidget(widget, role)
        , defaultName_(std::move(defaultName))
        , busy_(busy)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        QString value = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && value.isEmpty())
            value = defaultName_;
        return value;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.busy = busy_;
        return s;
    }

private:
    QString defaultName_;
    bool busy_;
};

class LevelMeterAccessible : public PaintedAccessible, public QAccessibleValueInterface {
public:
    explicit LevelMeterAccessible(QWidget* widget)
        : PaintedAccessible(widget, QAccessible::ProgressBar, texts::audioLevel)
    {
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return PaintedAccessible::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return texts::percent(percent());
        return PaintedAccessible::text(t);
    }

    QVariant currentValue() const override { return percent(); }
    void setCurrentValue(const QVariant&) override { }
    QVariant maximumValue() const override { return 100; }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 1; }

private:
    int percent() const { return levelmeter::percentOf(static_cast<const LevelMeter*>(widget())->level()); }
};

// A button that opens a menu. The menu is a popup window of its own, which assistive technology
// never finds among the program's windows; here it is the button's one child, so its choices can
// be read and pressed without opening it first.
class MenuButtonAccessible : public QAccessibleWidget {
public:
    explicit MenuButtonAccessible(QAbstractButton* button)
        : QAccessibleWidget(button, QAccessible::ButtonMenu)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        QString value = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && value.isEmpty())
            value = button()->text();
        return value;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.hasPopup = true;
        s.pressed = button()->isDown();
        return s;
    }

    int childCount() const override { return menu() ? 1 : 0; }
    QAccessibleInterface* child(int index) const override
    {
        return index == 0 && menu() ? QAccessible::queryAccessibleInterface(menu()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child && menu() && child->object() == menu() ? 0 : -1;
    }

    QStringList actionNames() const override
    {
        return QStringList { showMenuAction(), pressAction() } + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& name) override
    {
        if (name != showMenuAction() && name != pressAction()) {
            QAccessibleWidget::doAction(name);
            return;
        }
        // The menu runs its own loop: never from inside the accessibility call.
        QAbstractButton* owner = button();
        if (auto* push = qobject_cast<QPushButton*>(owner))
            QMetaObject::invokeMethod(push, &QPushButton::showMenu, Qt::QueuedConnection);
        else if (auto* tool = qobject_cast<QToolButton*>(owner))
            QMetaObject::invokeMethod(tool, &QToolButton::showMenu, Qt::QueuedConnection);
    }

    static QMenu* menuOf(const QObject* object)
    {
        if (const auto* push = qobject_cast<const QPushButton*>(object))
            return push->menu();
        if (const auto* tool = qobject_cast<const QToolButton*>(object))
            return tool->menu();
        return nullptr;
    }

private:
    QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
    QMenu* menu() const { return menuOf(widget()); }
};

QAccessibleInterface* factory(const QString& className, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return nullptr;
    if ((className == u"QPushButton" || className == u"QToolButton") && MenuButtonAccessible::menuOf(object))
        return new MenuButtonAccessible(static_cast<QAbstractButton*>(widget));
    if (className == u"bastovin::ui::LevelMeter")
        return new LevelMeterAccessible(widget);
    if (className == u"bastovin::ui::Spinner")
        return new PaintedAccessible(widget, QAccessible::ProgressBar, texts::loading, true);
    if (className == u"bastovin::ui::PulsingDot" || className == u"bastovin::ui::SymbolView")
        return new PaintedAccessible(widget, QAccessible::Graphic);
    if (className == u"bastovin::ui::BannerFrame")
        return new PaintedAccessible(widget, QAccessible::AlertMessage);
    if (className == u"bastovin::ui::CardFrame" || className == u"bastovin::ui::SegmentedPicker"
        || className == u"bastovin::ui::SearchField")
        return new PaintedAccessible(widget, QAccessible::Grouping);
    return nullptr;
}

// Tells assistive technology when a window of the program first comes on screen. Qt says so
// only for windows that take the focus; the others (the quick-record bar, the countdown) would
// stay out of a screen reader's view of the program until it reads the whole program again.
class WindowAnnouncer : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType() && !event->spontaneous()) {
            auto* widget = static_cast<QWidget*>(watched);
            const Qt::WindowType kind = widget->windowType();
            if (widget->isWindow() && kind != Qt::Popup && kind != Qt::ToolTip && QAccessible::isActive()
                && !widget->property(announced).toBool()) {
                widget->setProperty(announced, true);
                QAccessibleEvent added(widget, QAccessible::ObjectCreated);
                QAccessible::updateAccessibility(&added);
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    static constexpr const char* announced = "bastovinAnnounced";
};

} // namespace

void install()
{
    installFactoryOnce(factory);
    static QPointer<WindowAnnouncer> announcer;
    if (!announcer && qApp) {
        announcer = new WindowAnnouncer(qApp);
        qApp->installEventFilter(announcer);
    }
}

void menuGiven(QAbstractButton* button)
{
    install();
    if (!QAccessible::isActive())
        return; // the interface is made when first asked for, with the menu
    // One made before the menu came is Qt's own, without it: drop it, the next is ours.
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(button);
    if (made && !dynamic_cast<MenuButtonAccessible*>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

void installFactoryOnce(QAccessible::InterfaceFactory factory)
{
    static QList<QAccessible::InterfaceFactory> installed;
    if (installed.contains(factory))
        return;
    installed.append(factory);
    QAccessible::installFactory(factory);
}

} // namespace bastovin::ui::accessibility
