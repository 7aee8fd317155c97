#include "library/LibraryAccessibility.h"
#include "ui/KitAccessibility.h"

#include "library/RecordingRow.h"
#include "library/RecordingsTexts.h"

#include <QAccessibleWidget>
#include <QPointer>
#include <array>

namespace bastovin::library::accessibility {

namespace {

// One of a row's small buttons. It has no widget of its own: the row paints it and takes its
// clicks.
class RowButtonAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    RowButtonAccessible(RecordingRow* row, RecordingRow::Action action)
        : row_(row)
        , action_(action)
    {
    }

    bool isValid() const override { return row_ && !row_->selecting(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return parent() ? parent()->window() : nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return row_ ? QAccessible::queryAccessibleInterface(row_) : nullptr; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name ? RecordingRow::actionText(action_) : QString();
    }
    void setText(QAccessible::Text, const QString&) override { }
    QRect rect() const override
    {
        if (!row_)
            return {};
        const QRect local = row_->actionRect(action_).toAlignedRect();
        return QRect(row_->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!row_ || !row_->isVisible() || row_->selecting())
            s.invisible = true;
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override { return { pressAction() }; }
    void doAction(const QString& name) override
    {
        if (name == pressAction() && isValid())
            row_->trigger(action_);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<RecordingRow> row_;
    RecordingRow::Action action_;
};

// A recording's row: a list item named after the recording, with its details as description,
// checkable in selection mode, and its small buttons as children outside it.
class RecordingRowAccessible : public QAccessibleWidget {
public:
    explicit RecordingRowAccessible(RecordingRow* row)
        : QAccessibleWidget(row, QAccessible::ListItem)
    {
    }

    ~RecordingRowAccessible() override
    {
        for (const QAccessible::Id id : buttons_)
            if (id != 0)
                QAccessible::deleteAccessibleInterface(id);
    }

    RecordingRow* row() const { return static_cast<RecordingRow*>(widget()); }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.selectable = true;
        s.selected = row()->isSelected();
        s.checkable = row()->selecting();
        s.checked = row()->selecting() && row()->isSelected();
        return s;
    }

    int childCount() const override { return row()->selecting() ? 0 : RecordingRow::actionCount; }
    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        QAccessible::Id& id = buttons_[std::size_t(index)];
        if (id == 0)
            id = QAccessible::registerAccessibleInterface(new RowButtonAccessible(row(), RecordingRow::Action(index)));
        return QAccessible::accessibleInterface(id);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        for (int i = 0; i < childCount(); ++i)
            if (buttons_[std::size_t(i)] != 0 && QAccessible::accessibleInterface(buttons_[std::size_t(i)]) == child)
                return i;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        for (int i = 0; i < childCount(); ++i)
            if (QAccessibleInterface* button = child(i); button && button->rect().contains(x, y))
                return button;
        return nullptr;
    }

    QStringList actionNames() const override
    {
        if (row()->selecting())
            return { toggleAction(), showMenuAction() };
        return { recordingsTexts::play, showMenuAction() };
    }
    QString localizedActionName(const QString& name) const override
    {
        if (name == toggleAction())
            return recordingsTexts::toggleSelection;
        return QAccessibleWidget::localizedActionName(name);
    }
    void doAction(const QString& name) override
    {
        if (name == toggleAction() && row()->selecting())
            emit row()->toggleRequested();
        else if (name == recordingsTexts::play && !row()->selecting())
            emit row()->playRequested();
        else if (name == showMenuAction())
            row()->openContextMenu(row()->rect().center());
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    mutable std::array<QAccessible::Id, RecordingRow::actionCount> buttons_ {};
};

QAccessibleInterface* factory(const QString& className, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return nullptr;
    if (className == u"bastovin::RecordingRow")
        return new RecordingRowAccessible(static_cast<RecordingRow*>(widget));
    if (className == u"bastovin::StorageSummary")
        return new QAccessibleWidget(widget, QAccessible::StaticText);
    if (className == u"bastovin::EmptyStatePicture")
        return new QAccessibleWidget(widget, QAccessible::Graphic);
    return nullptr;
}

} // namespace

void install()
{
    ui::accessibility::installFactoryOnce(factory);
}

} // namespace bastovin::library::accessibility
