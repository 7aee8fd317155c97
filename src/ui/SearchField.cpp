/*
 * Puts a symbol, a line edit and a clear button in a row and paints the capsule behind them. The
 * line edit holds the text: text() and setText() go straight to it, and its changes, typed, set or
 * cleared, come back out through this widget's textChanged. Focus also belongs to the line edit,
 * so an event filter tells the capsule when to repaint its ring.
 */
#include "ui/SearchField.h"

#include "ui/Fonts.h"
#include "ui/KitAccessibility.h"
#include "ui/KitTexts.h"
#include "ui/SymbolButton.h"
#include "ui/SymbolView.h"
#include "ui/Theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>

namespace bastovin::ui {

SearchField::SearchField(const QString& placeholder, int fieldWidth, QWidget* parent)
    : QWidget(parent)
    , edit_(new QLineEdit)
    , clear_(new SymbolButton(Icon::xmarkCircleFill, fonts::symbolSize(fonts::body()) - 2, Tone::secondary))
{
    accessibility::install();
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    edit_->setObjectName(QStringLiteral("search.field"));
    clear_->setObjectName(QStringLiteral("search.clear"));
    edit_->setFrame(false);
    edit_->setPlaceholderText(placeholder);
    edit_->setAccessibleName(placeholder);
    edit_->setFixedWidth(fieldWidth);
    // Turns off the native macOS focus ring, as paintEvent() draws one around the whole capsule.
    edit_->setAttribute(Qt::WA_MacShowFocusRect, false);
    // The capsule is the field's background.
    QPalette transparent = edit_->palette();
    transparent.setColor(QPalette::Base, Qt::transparent);
    edit_->setPalette(transparent);
    edit_->setAutoFillBackground(false);
    clear_->setAccessibleName(texts::clearSearch);
    clear_->setToolTip(clear_->accessibleName());
    clear_->setFocusPolicy(Qt::NoFocus);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(6);
    row->addWidget(
        new SymbolView(Icon::magnifyingglass, fonts::symbolSize(fonts::body()) - 2, Tone::secondary));
    // Both widgets were created without a parent; adding them to the row makes this widget their
    // parent and owner.
    row->addWidget(edit_);
    row->addWidget(clear_);
    clear_->setVisible(false);
    // The field keeps its width whether or not the clear button shows.
    QSizePolicy keep = clear_->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    clear_->setSizePolicy(keep);

    // A focus change in the child does not repaint its parent, so the parent has to watch for it.
    edit_->installEventFilter(this);
    connect(edit_, &QLineEdit::textChanged, this, [this](const QString& text) {
        // The button is brought up to date before the signal goes out, so receivers find the field
        // in its new state.
        clear_->setVisible(!text.isEmpty());
        emit textChanged(text);
    });
    connect(clear_, &QAbstractButton::clicked, this, [this] {
        // clear() sets off the line edit's textChanged, which hides the button and tells the
        // receivers; nothing more needs to be emitted here.
        edit_->clear();
        edit_->setFocus(Qt::OtherFocusReason);
    });
}

QString SearchField::text() const
{
    return edit_->text();
}

void SearchField::setText(const QString& text)
{
    // QLineEdit::setText moves the cursor to the end and drops the undo history, so a bound value
    // written back while the user types must not reach it.
    if (text != edit_->text())
        edit_->setText(text);
}

void SearchField::setFillOpacity(qreal opacity)
{
    fillOpacity_ = opacity;
    update();
}

bool SearchField::eventFilter(QObject* watched, QEvent* event)
{
    // The capsule shows the field's focus.
    if (watched == edit_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    // The event is only observed; passing on the base class's answer lets the line edit handle it
    // as usual.
    return QWidget::eventFilter(watched, event);
}

void SearchField::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme::withOpacity(theme::primary(palette()), fillOpacity_));
    const QRectF capsule = QRectF(rect());
    // A radius of half the height makes the ends half circles: 14 for a capsule 28 high.
    painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    if (edit_->hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(theme::withOpacity(theme::accent(palette()), 0.55), 2));
        // Half the pen's width of 2, so the ring is not cut off at the widget's edge.
        const QRectF ring = capsule.adjusted(1, 1, -1, -1);
        painter.drawRoundedRect(ring, ring.height() / 2, ring.height() / 2);
    }
}

} // namespace bastovin::ui
