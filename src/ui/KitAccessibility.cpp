#include "ui/KitAccessibility.h"

#include "ui/KitTexts.h"
#include "ui/LevelMeter.h"
#include "ui/LevelMeterRule.h"

#include <QAccessibleWidget>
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

QAccessibleInterface* factory(const QString& className, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return nullptr;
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

} // namespace

void install()
{
    installFactoryOnce(factory);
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
