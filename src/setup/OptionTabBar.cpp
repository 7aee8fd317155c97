#include "setup/OptionTabBar.h"

#include "setup/RecordStepTexts.h"
#include "ui/Fonts.h"
#include "ui/Icons.h"
#include "ui/KitAccessibility.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QPainter>

namespace bastovin::setup {

namespace {

struct TabLook {
    OptionTab tab;
    ui::Icon icon;
    QString title;
};

const TabLook looks[] = {
    { OptionTab::area, ui::Icon::viewfinder, recordtexts::areaTab },
    { OptionTab::frame, ui::Icon::sparkles, recordtexts::frameTab },
    { OptionTab::capture, ui::Icon::sliderHorizontal3, recordtexts::captureTab },
    { OptionTab::camera, ui::Icon::webCamera, recordtexts::cameraTab },
};

// One tab: its symbol (15 px) over its title (caption 2), white on the accent pill when chosen.
class TabButton : public QAbstractButton {
public:
    TabButton(ui::Icon icon, const QString& title, QWidget* parent)
        : QAbstractButton(parent)
        , icon_(icon)
    {
        ui::accessibility::install();
        setText(title);
        setCheckable(true);
        setFocusPolicy(Qt::TabFocus);
        setAttribute(Qt::WA_Hover);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        const QFontMetrics metrics(ui::fonts::caption2());
        return { metrics.horizontalAdvance(text()) + 16, 7 + 15 + 3 + metrics.height() + 7 };
    }

protected:
    void paintEvent(QPaintEvent*) override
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
        const qreal top = (r.height() - (15 + 3 + metrics.height())) / 2;
        ui::icons::paint(p, icon_, QRectF(r.center().x() - 7.5, top, 15, 15), colour);
        p.setFont(font);
        p.setPen(colour);
        p.drawText(QRectF(r.left(), top + 18, r.width(), metrics.height()), Qt::AlignHCenter | Qt::AlignTop, text());
        if (hasFocus()) {
            p.setPen(QPen(ui::theme::accent(palette()), 2));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 8, 8);
        }
    }

private:
    ui::Icon icon_;
};

} // namespace

OptionTabBar::OptionTabBar(QWidget* parent)
    : QWidget(parent)
{
    setAccessibleName(recordtexts::options);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(4);
    for (const TabLook& look : looks) {
        auto* button = new TabButton(look.icon, look.title, this);
        button->setObjectName(QStringLiteral("options.tab.") + look.title.toLower());
        buttons_ << button;
        row->addWidget(button);
        connect(button, &QAbstractButton::clicked, this, [this, tab = look.tab] { setCurrent(tab); });
    }
    buttons_[0]->setChecked(true);
}

void OptionTabBar::setCurrent(OptionTab tab)
{
    for (int i = 0; i < buttons_.size(); ++i)
        buttons_[i]->setChecked(i == int(tab));
    if (tab == current_)
        return;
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
