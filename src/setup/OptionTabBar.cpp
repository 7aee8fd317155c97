/*
 * Draws the options panel's row of tab buttons and keeps one of them chosen. A click first lets Qt
 * toggle the button, then its clicked signal reaches setCurrent(), which rewrites the checked
 * state of the whole row and emits currentChanged only when the choice differs. The buttons paint
 * themselves from that checked state, and the bar adds just the rounded ground behind them. Both
 * constructors install the accessibility factory, which picks the interface by class name.
 */
#include "setup/OptionTabBar.h"

#include "setup/RecordStepTexts.h"
#include "ui/Fonts.h"
#include "ui/Icons.h"
#include "ui/KitAccessibility.h"
#include "ui/Theme.h"

#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QPainter>

namespace bastovin::setup {

namespace {

struct TabLook {
    OptionTab tab;
    ui::Icon icon;
    QString title;
};

// The order must match OptionTab's values: the constructor appends one button per entry, and
// setCurrent() and button() index that list with int(tab). For example, capture is value 2 and so
// must be the third entry.
const TabLook looks[] = {
    { OptionTab::area, ui::Icon::viewfinder, recordtexts::areaTab },
    { OptionTab::frame, ui::Icon::sparkles, recordtexts::frameTab },
    { OptionTab::capture, ui::Icon::sliderHorizontal3, recordtexts::captureTab },
    { OptionTab::camera, ui::Icon::webCamera, recordtexts::cameraTab },
};

// Assistive technology sees the bar as a list of page tabs, the chosen one selected.
class TabAccessible : public QAccessibleWidget {
public:
    explicit TabAccessible(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::PageTab)
    {
    }

    QAccessible::State state() const override
    {
        // Still checked when chosen too: that is the change this Qt tells assistive technology.
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = static_cast<const QAbstractButton*>(widget())->isChecked();
        s.selectable = true;
        s.selected = static_cast<const QAbstractButton*>(widget())->isChecked();
        return s;
    }

    QStringList actionNames() const override
    {
        return QStringList { pressAction() } + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& name) override
    {
        // Only the press action is handled here. It goes through click(), so it toggles the button
        // and emits clicked just as a mouse click does; Qt drops the queued call if the button is
        // destroyed first.
        if (name != pressAction()) {
            QAccessibleWidget::doAction(name);
            return;
        }
        // Not from inside the accessibility call itself.
        QMetaObject::invokeMethod(static_cast<QAbstractButton*>(widget()), &QAbstractButton::click, Qt::QueuedConnection);
    }
};

// Qt passes the qualified class name, so renaming a class or its namespace means changing the
// strings here too. A null result leaves the object to other factories.
QAccessibleInterface* tabFactory(const QString& className, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return nullptr;
    // TabAccessible casts its widget to QAbstractButton without a check, so it may be made only
    // for classes derived from that.
    if (className == u"bastovin::setup::OptionTabButton")
        return new TabAccessible(widget);
    if (className == u"bastovin::setup::OptionTabBar")
        return new QAccessibleWidget(widget, QAccessible::PageTabList);
    return nullptr;
}

} // namespace

OptionTabButton::OptionTabButton(ui::Icon icon, const QString& title, QWidget* parent)
    : QAbstractButton(parent)
    , icon_(icon)
{
    ui::accessibility::installFactoryOnce(tabFactory);
    setText(title);
    setAccessibleName(title);
    setCheckable(true);
    setFocusPolicy(Qt::TabFocus);
    // Makes Qt repaint when the pointer enters or leaves, which paintEvent() needs for its
    // underMouse() colour.
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The chosen tab is announced as selected when it changes.
    connect(this, &QAbstractButton::toggled, this, [this] {
        // In a state change event a set flag means that this state changed, not that it is now on;
        // the new value is read from TabAccessible::state().
        QAccessible::State changed;
        changed.selected = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    });
}

QSize OptionTabButton::sizeHint() const
{
    const QFontMetrics metrics(ui::fonts::caption2());
    // Leaves 8 px on each side of the title. The height is margin, symbol, gap, text, margin: with
    // text 13 px high, 7 + 15 + 3 + 13 + 7 = 45.
    return { metrics.horizontalAdvance(text()) + 16, 7 + 15 + 3 + metrics.height() + 7 };
}

void OptionTabButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect());
    QColor colour = ui::theme::secondary(palette());
    if (isChecked()) {
        p.setPen(Qt::NoPen);
        p.setBrush(ui::theme::accent(palette()));
        p.drawRoundedRect(r, 9, 9);
        colour = Qt::white;
    } else if (underMouse()) {
        colour = ui::theme::primary(palette());
    }
    const QFont font = ui::fonts::caption2();
    const QFontMetricsF metrics(font);
    // Centres symbol and title as one block. At a height of 45 with 13 px text this gives (45 -
    // 31) / 2 = 7, the margin sizeHint() allows for.
    const qreal top = (r.height() - (15 + 3 + metrics.height())) / 2;
    ui::icons::paint(p, icon_, QRectF(r.center().x() - 7.5, top, 15, 15), colour);
    p.setFont(font);
    p.setPen(colour);
    p.drawText(QRectF(r.left(), top + 18, r.width(), metrics.height()), Qt::AlignHCenter | Qt::AlignTop, text());
    if (hasFocus()) {
        p.setPen(QPen(ui::theme::accent(palette()), 2));
        p.setBrush(Qt::NoBrush);
        // The 2 px pen is centred on its path, so an inset of 1 keeps the whole ring inside the
        // widget.
        p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 8, 8);
    }
}

OptionTabBar::OptionTabBar(QWidget* parent)
    : QWidget(parent)
{
    ui::accessibility::installFactoryOnce(tabFactory);
    setAccessibleName(recordtexts::options);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(4);
    for (const TabLook& look : looks) {
        auto* button = new OptionTabButton(look.icon, look.title, this);
        button->setObjectName(QStringLiteral("options.tab.") + look.title.toLower());
        buttons_ << button;
        row->addWidget(button);
        // Listens to clicked, not toggled: setCurrent() toggles buttons itself and would otherwise
        // call itself again.
        connect(button, &QAbstractButton::clicked, this, [this, tab = look.tab] { setCurrent(tab); });
    }
    buttons_[0]->setChecked(true);
}

void OptionTabBar::setCurrent(OptionTab tab)
{
    // Runs before the early return because clicking the chosen tab has just unchecked it. With
    // area current, a click on area turns button 0 off, this loop turns it on again, and no signal
    // follows.
    for (int i = 0; i < buttons_.size(); ++i)
        buttons_[i]->setChecked(i == int(tab));
    if (tab == current_)
        return;
    // Stored before the signal, since a receiver may call setCurrent() with the same tab, as
    // OptionsPanel::showTab() does; the comparison above then ends the recursion.
    current_ = tab;
    emit currentChanged(tab);
}

void OptionTabBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(ui::theme::withOpacity(ui::theme::primary(palette()), 0.10 * 0.6));
    p.drawRoundedRect(QRectF(rect()), 12, 12);
}

} // namespace bastovin::setup
