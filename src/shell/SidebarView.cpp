/*
 * Draws a three-row navigation list under a header and above the recorder's pill, and keeps the
 * selected row equal to the model's selection. One static table feeds both the list's entries and
 * the delegate that paints them; an entry carries its item's number, which leads the delegate back
 * to the table. Badge counts are read from the model during painting, so a change in the library
 * needs only a repaint. A click goes from the list to the model, a change in the model comes back
 * through selectRow, and a comparison there ends the round trip.
 */
#include "shell/SidebarView.h"

#include "library/RecordingsViewModel.h"
#include "shell/AppModel.h"
#include "shell/RecordingStatusPill.h"
#include "shell/ShellTexts.h"
#include "ui/Fonts.h"
#include "ui/Icons.h"
#include "ui/Theme.h"
#include "ui/ToneLabel.h"
#include "workflow/Detach.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QShowEvent>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <array>

namespace bastovin::shell {

namespace {

constexpr int kItemRole = Qt::UserRole + 1;
constexpr int kRowHeight = 32; // a 28 px row with 2 px between rows
constexpr int kInset = 10; // from the sidebar's edges to the row's highlight

struct Row {
    SidebarItem item;
    // A reference, not a copy: the string it is bound to has to live as long as the static table.
    const QString& title;
    ui::Icon icon;
};

// The order is a rule: paint indexes the table with the enum's integer value, a click indexes it
// with the list's row number, and selectRow sets the row from caseIndex. The three have to agree,
// or a click on one row would open another page.
const std::array<Row, 3>& rows()
{
    static const std::array<Row, 3> table { {
        { SidebarItem::windows, texts::windows, ui::Icon::macwindowOnRectangle },
        { SidebarItem::recordings, texts::recordings, ui::Icon::filmStack },
        { SidebarItem::settings, texts::settings, ui::Icon::gearshape },
    } };
    return table;
}

// The sidebar's background: a shade apart from the page beside it.
QColor sidebarFill(const QPalette& palette)
{
    return ui::theme::mix(palette.color(QPalette::Window), ui::theme::primary(palette),
        ui::theme::isDark(palette) ? 0.05 : 0.035);
}

// A row: the symbol in the accent colour and the title; the selected row is filled with the
// accent colour (grey while the window is in the background) and drawn in white; the badge
// is a capsule at the trailing edge.
class RowDelegate : public QStyledItemDelegate {
public:
    RowDelegate(const SidebarView& sidebar, QObject* parent)
        : QStyledItemDelegate(parent)
        , sidebar_(sidebar)
    {
    }

    // The height is the same whatever a row holds, because paint shortens a long title instead of
    // asking for more room.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return { 180, kRowHeight }; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const auto item = SidebarItem(index.data(kItemRole).toInt());
        const Row& row = rows()[std::size_t(index.data(kItemRole).toInt())];
        const QPalette& palette = option.palette;
        const bool selected = option.state & QStyle::State_Selected;
        const bool active = option.state & QStyle::State_Active;
        const bool hovered = option.state & QStyle::State_MouseOver;
        const bool emphasised = selected && active;

        // The view uses one painter for row after row, so the pen, brush, font and antialiasing
        // set here are put back by the restore at the end.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // For a row 200 px wide and 32 px high the face runs from x = 10 to 190 and is 32 - 2 - 2
        // = 28 px high.
        const QRectF face = QRectF(option.rect).adjusted(kInset, 2, -kInset, -2);
        painter->setPen(Qt::NoPen);
        if (selected) {
            painter->setBrush(emphasised ? ui::theme::accent(palette)
                                         : ui::theme::withOpacity(ui::theme::primary(palette), 0.1));
            painter->drawRoundedRect(face, 6, 6);
        } else if (hovered) {
            painter->setBrush(ui::theme::withOpacity(ui::theme::primary(palette), 0.05));
            painter->drawRoundedRect(face, 6, 6);
        }

        const QColor text = emphasised ? QColor(Qt::white) : ui::theme::primary(palette);
        const QColor symbol = emphasised ? QColor(Qt::white) : ui::theme::accent(palette);
        const qreal side = 16;
        const QRectF symbolRect(face.left() + 8, face.center().y() - side / 2, side, side);
        ui::icons::paint(*painter, row.icon, symbolRect, symbol);

        // With the face from 10 to 190, the symbol takes 18 to 34 and the title 42 to 182, until a
        // badge cuts it shorter.
        QRectF textRect = face.adjusted(8 + side + 8, 0, -8, 0);
        const int count = sidebar_.badgeCount(item);
        if (count > 0) {
            const QFont badgeFont = ui::fonts::weighted(ui::fonts::caption(), QFont::DemiBold);
            const QString label = QString::number(count);
            const QFontMetricsF metrics(badgeFont);
            const qreal height = 16;
            // At least 20 px, so a single digit still gets a capsule wider than it is high: a
            // label 7 px wide asks for 19 and gets 20, one 14 px wide gets 26.
            const qreal width = std::max(height + 4, metrics.horizontalAdvance(label) + 12);
            const QRectF badge(face.right() - 6 - width, face.center().y() - height / 2, width, height);
            painter->setBrush(emphasised ? QColor(255, 255, 255, 64)
                                         : ui::theme::withOpacity(ui::theme::primary(palette), 0.08));
            painter->drawRoundedRect(badge, height / 2, height / 2);
            painter->setFont(badgeFont);
            painter->setPen(emphasised ? QColor(Qt::white) : ui::theme::secondary(palette));
            painter->drawText(badge, Qt::AlignCenter, label);
            // The title gives way to the badge. With the face ending at 190, a 20 px badge spans
            // 164 to 184, and the title has to end at 158.
            textRect.setRight(badge.left() - 6);
        }
        painter->setFont(ui::fonts::body());
        painter->setPen(text);
        // The width is cut to whole pixels, so the shortened title errs on the narrow side.
        painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
            QFontMetrics(ui::fonts::body()).elidedText(row.title, Qt::ElideRight, int(textRect.width())));
        painter->restore();
    }

private:
    const SidebarView& sidebar_;
};

QWidget* header(QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(kInset + 6, 14, kInset, 8);
    row->setSpacing(9);
    auto* icon = new QLabel(box);
    icon->setObjectName(QStringLiteral("sidebar.appIcon"));
    // The icon is read once, so the application's window icon has to be set before the sidebar is
    // built.
    icon->setPixmap(QApplication::windowIcon().pixmap(30, 30));
    icon->setFixedSize(30, 30);
    row->addWidget(icon);
    auto* names = new QVBoxLayout;
    names->setSpacing(0);
    QFont titleFont = ui::fonts::title3();
    titleFont.setWeight(QFont::Bold);
    names->addWidget(new ui::ToneLabel(texts::appName, ui::Tone::primary, titleFont, box));
    names->addWidget(new ui::ToneLabel(texts::appSubtitle, ui::Tone::secondary, ui::fonts::caption2(), box));
    row->addLayout(names, 1);
    return box;
}

} // namespace

SidebarView::SidebarView(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , model_(model)
{
    setObjectName(QStringLiteral("sidebar"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(header(this));

    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("sidebar.list"));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The delegate's hover fill depends on mouse moves with no button held, which Qt sends only
    // with tracking on.
    list_->setMouseTracking(true);
    list_->setAttribute(Qt::WA_Hover);
    // Neither the list nor its viewport fills itself, so the shade drawn by paintEvent shows
    // behind the rows.
    list_->viewport()->setAutoFillBackground(false);
    list_->setAutoFillBackground(false);
    list_->setItemDelegate(new RowDelegate(*this, list_));
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    for (const Row& row : rows()) {
        // Passing the list as the parent appends the entry and hands it over to the list, so the
        // entries follow the table's order.
        auto* entry = new QListWidgetItem(row.title, list_);
        entry->setData(kItemRole, int(row.item));
        entry->setToolTip(QString());
    }
    column->addWidget(list_, 1);

    pill_ = new RecordingStatusPill(model_.recorder(), this);
    auto* bottom = new QVBoxLayout;
    bottom->setContentsMargins(10, 10, 10, 10);
    bottom->addWidget(pill_);
    column->addLayout(bottom);

    // Set before the connections below, so that the starting row is not written back to the model
    // as if the user had chosen it.
    selectRow(model_.selection());
    // The index is -1 when the list has no current row; the model then keeps its selection.
    connect(list_, &QListWidget::currentRowChanged, this, [this](int index) {
        if (index >= 0 && index < int(rows().size()))
            model_.setSelection(rows()[std::size_t(index)].item);
    });
    connect(&model_, &AppModel::selectionChanged, this, &SidebarView::selectRow);
    // The viewport is what paints the rows. As the receiver it also ends the connection when it is
    // destroyed.
    connect(&model_.recordings(), &RecordingsViewModel::itemsChanged, list_->viewport(),
        qOverload<>(&QWidget::update));
}

int SidebarView::badgeCount(SidebarItem item) const
{
    return item == SidebarItem::recordings ? int(model_.recordings().items().size()) : 0;
}

// The comparison stops the echo: a click changes the list's row first, then the model, and when
// the model's signal arrives here the row already matches. Without a current row currentRow() is
// -1, so the first call does set one.
void SidebarView::selectRow(SidebarItem item)
{
    const int index = int(caseIndex(item));
    if (list_->currentRow() != index)
        list_->setCurrentRow(index);
}

void SidebarView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), sidebarFill(palette()));
}

// Showing the sidebar again after the program itself has hidden it gives a non-spontaneous event
// too, so the recordings are then reloaded once more.
void SidebarView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The library's first load happens here, when the window first shows. A window coming
    // back from being minimized is not a new appearance.
    if (!event->spontaneous())
        detach(model_.recordings().reload());
}

} // namespace bastovin::shell
