/*
 * Builds the cards that hold the settings rows and the notes of a symbol beside a text.
 * SettingsSection stacks a heading over a card and keeps rows_, the layout inside the card's
 * RowList. Labelled rows are put together first and then go through addRow like the others, so
 * they all end up as children of that one list. RowList paints the rules from those children's
 * geometry, so nothing has to be told when a row is shown or hidden.
 */
#include "shell/SettingsRows.h"

#include "ui/CardFrame.h"
#include "ui/Fonts.h"
#include "ui/SymbolView.h"
#include "ui/ToneLabel.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace bastovin::shell {

namespace {

// The card's rows, with a hairline between each two rows that are shown.
class RowList : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(QPen(ui::theme::cardStroke(palette()), 1));
        QWidget* previous = nullptr;
        for (QObject* child : children()) {
            // The children include the list's own layout, which the cast drops. They come in the
            // order they were added, which is also their order from top to bottom.
            auto* row = qobject_cast<QWidget*>(child);
            if (!row || row->isHidden())
                continue;
            if (previous) {
                // bottom() is the row's last pixel, not its edge. With bottom 25 and the next top
                // 39, y is 33 and the line runs at 32.5, halfway between the edges 26 and 39.
                const int y = (previous->geometry().bottom() + row->geometry().top()) / 2 + 1;
                painter.drawLine(QPointF(14, y - 0.5), QPointF(width() - 14, y - 0.5));
            }
            previous = row;
        }
    }
};

} // namespace

SettingsSection::SettingsSection(const QString& title, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* heading = new ui::ToneLabel(title, ui::Tone::secondary, ui::fonts::headline(), this);
    heading->setAccessibleName(title);
    heading->setContentsMargins(4, 0, 0, 0);
    layout->addWidget(heading);
    auto* card = new ui::CardFrame(10, this);
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(0, 2, 0, 2);
    auto* list = new RowList(card);
    cardLayout->addWidget(list);
    rows_ = new QVBoxLayout(list);
    rows_->setContentsMargins(14, 6, 14, 6);
    rows_->setSpacing(13);
    layout->addWidget(card);
    setAccessibleName(title);
}

QWidget* SettingsSection::addRow(QWidget* row)
{
    // The row becomes a child of the RowList, since paintEvent draws rules only between its own
    // children.
    row->setParent(rows_->parentWidget());
    rows_->addWidget(row);
    return row;
}

QWidget* SettingsSection::addLabeledRow(const QString& name, QWidget* control)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(name, row);
    label->setFont(ui::fonts::body());
    // With a buddy set, an & in the name marks a shortcut letter that moves the focus to the
    // control.
    label->setBuddy(control);
    layout->addWidget(label);
    layout->addStretch(1);
    layout->addWidget(control);
    // A control that already has a spoken name keeps it.
    if (control->accessibleName().isEmpty())
        control->setAccessibleName(name);
    return addRow(row);
}

SymbolNote::SymbolNote(ui::Icon icon, ui::Tone tone, const QString& text, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* symbol = new ui::SymbolView(icon, ui::fonts::symbolSize(ui::fonts::callout()), tone, this);
    // Aligned to the top, the symbol stays beside the first line when the text wraps.
    layout->addWidget(symbol, 0, Qt::AlignTop);
    label_ = new ui::ToneLabel(text, tone, ui::fonts::callout(), this);
    label_->setWordWrap(true);
    label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(label_, 1);
    setAccessibleName(text);
}

void SymbolNote::setText(const QString& text)
{
    label_->setText(text);
    // The accessible name is a copy, so it has to change with the label.
    setAccessibleName(text);
}

QString SymbolNote::text() const
{
    return label_->text();
}

} // namespace bastovin::shell
