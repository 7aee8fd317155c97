/*
 * Draws the steps as numbered discs joined by lines and turns clicks into step changes. The bar
 * keeps no current step of its own: a click sets the step in the recorder's catalogue, and the
 * change comes back by signal to refresh(), which works out the look of the items and connectors
 * afresh. These animate their own fill and repaint themselves. The widgets are made once and only
 * shown or hidden later, so their order in the row stays fixed.
 */
#include "setup/StepBar.h"

#include "setup/SetupTexts.h"
#include "setup/StepPosition.h"
#include "ui/AnimatedValue.h"
#include "ui/FocusRing.h"
#include "ui/Fonts.h"
#include "ui/Icons.h"
#include "ui/KitAccessibility.h"
#include "ui/Theme.h"
#include "workflow/RecorderViewModel.h"
#include "workflow/RecorderWindows.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QtMath>

namespace bastovin::setup {

using namespace bastovin::ui;

namespace {

constexpr qreal disc = 24;
constexpr qreal discSpacing = 8;
constexpr qreal disabledOpacity = 0.6;

QFont discFont()
{
    return fonts::weighted(fonts::caption(), QFont::Bold);
}

QFont labelFont(bool current)
{
    return fonts::weighted(fonts::subheadline(), current ? QFont::DemiBold : QFont::Normal);
}

// This is the order on screen, and refresh() relies on it: connector 0 lies between window and
// tab, connector 1 between tab and options.
constexpr std::array<RecorderStep, 3> allSteps { RecorderStep::window, RecorderStep::tab,
    RecorderStep::options };

// The step's name in object names ("stepBar.tab"), for tests and tools.
QString objectNameOf(RecorderStep step)
{
    switch (step) {
    case RecorderStep::window:
        return QStringLiteral("stepBar.window");
    case RecorderStep::tab:
        return QStringLiteral("stepBar.tab");
    case RecorderStep::options:
        // Leaves the switch so that the last name also serves as the fallback, and an item is not
        // left without a name.
        break;
    }
    return QStringLiteral("stepBar.options");
}

} // namespace

// ---- StepBarItem ----

StepBarItem::StepBarItem(RecorderStep step, QWidget* parent)
    : QAbstractButton(parent)
    , step_(step)
    , fill_(new AnimatedValue(motion::stepBar, 0.0, this))
    , ring_(new focus::RingTracker(this))
{
    accessibility::install();
    setText(texts::stepLabel(step));
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    connect(fill_, &AnimatedValue::valueChanged, this, qOverload<>(&QWidget::update));
}

void StepBarItem::setPlace(qsizetype position, StepProgress progress)
{
    if (position == position_ && progress == progress_)
        return;
    // Read before progress_ is overwritten below; afterwards the change of label weight could not
    // be noticed.
    const bool wasCurrent = progress_ == StepProgress::current;
    position_ = position;
    progress_ = progress;
    // Done and current share the full fill, so going from one to the other changes only the disc's
    // content and the label. The colour moves when a step enters or leaves the upcoming state.
    fill_->animateTo(progress == StepProgress::upcoming ? 0.0 : 1.0);
    if (wasCurrent != (progress == StepProgress::current))
        updateGeometry(); // the label's weight changes its width
    update();
}

qreal StepBarItem::fillProgress() const
{
    return fill_->value();
}

QSize StepBarItem::sizeHint() const
{
    // Room for the semibold label, so the bar does not shift as the current step moves.
    const qreal label = QFontMetricsF(labelFont(true)).horizontalAdvance(text());
    // Rounding up keeps the last letter from being cut off: a label 45.3 wide needs 24 + 8 + 45.3
    // = 77.3, which becomes 78, and the 2 spare pixels make it 80.
    return { qCeil(disc + discSpacing + label) + 2, qCeil(disc) };
}

void StepBarItem::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(disabledOpacity);
    const QPalette& pal = palette();
    const bool current = progress_ == StepProgress::current;

    const QRectF discRect(0, (height() - disc) / 2, disc, disc);
    painter.setPen(Qt::NoPen);
    painter.setBrush(
        theme::mix(theme::withOpacity(theme::primary(pal), 0.10), theme::accent(pal), fill_->value()));
    painter.drawEllipse(discRect);
    if (progress_ == StepProgress::done) {
        const qreal glyph = fonts::symbolSize(discFont());
        icons::paint(painter, Icon::checkmark,
            QRectF(discRect.center() - QPointF(glyph / 2, glyph / 2), QSizeF(glyph, glyph)), Qt::white);
    } else {
        painter.setFont(discFont());
        // The number changes colour at once, while the disc behind it is still fading to its new
        // fill.
        painter.setPen(current ? QColor(Qt::white) : theme::secondary(pal));
        painter.drawText(discRect, Qt::AlignCenter, texts::stepNumber(position_));
    }

    painter.setFont(labelFont(current));
    painter.setPen(current ? theme::primary(pal) : theme::secondary(pal));
    const QRectF label(disc + discSpacing, 0, width() - disc - discSpacing, height());
    painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter, text());

    // The ring goes on last, so nothing covers it, and it follows the disc alone, not the label.
    if (ring_->shown())
        focus::paintRing(painter, discRect, disc / 2, pal);
}

// ---- StepConnector ----

StepConnector::StepConnector(QWidget* parent)
    : QWidget(parent)
    , fill_(new AnimatedValue(motion::stepBar, 0.0, this))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // In a wide bar the connectors stop growing here, and the stretch at the end of the row takes
    // the remaining width, which keeps the steps together on the left.
    setMaximumWidth(80);
    connect(fill_, &AnimatedValue::valueChanged, this, qOverload<>(&QWidget::update));
}

void StepConnector::setDone(bool done)
{
    if (done == done_)
        return;
    done_ = done;
    fill_->animateTo(done ? 1.0 : 0.0);
}

void StepConnector::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme::mix(
        theme::withOpacity(theme::primary(palette()), 0.12), theme::accent(palette()), fill_->value()));
    const QRectF capsule(0, (height() - 2) / 2.0, width(), 2);
    painter.drawRoundedRect(capsule, 1, 1);
}

// ---- StepBar ----

StepBar::StepBar(RecorderViewModel& recorder, QWidget* parent)
    : QWidget(parent)
    , recorder_(recorder)
{
    setObjectName(QStringLiteral("stepBar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(24, 12, 24, 12);
    row->setSpacing(10);
    for (std::size_t i = 0; i < allSteps.size(); ++i) {
        auto* item = new StepBarItem(allSteps[i], this);
        item->setObjectName(objectNameOf(allSteps[i]));
        // The step is captured by value because the handler runs long after the loop has ended.
        // canClick() is asked again at the click, so the rule holds even if the item's enabled
        // state is behind the recorder.
        connect(item, &QAbstractButton::clicked, this, [this, step = allSteps[i]] {
            if (canClick(step))
                recorder_.catalogue().setStep(step);
        });
        items_[i] = item;
        row->addWidget(item, 0, Qt::AlignVCenter);
        // Connectors only go between items: three steps make two, and the last item gets none.
        if (i + 1 < allSteps.size()) {
            connectors_[i] = new StepConnector(this);
            row->addWidget(connectors_[i], 1, Qt::AlignVCenter);
        }
    }
    row->addStretch(1);

    // refresh() reads the visible steps and the current one, and through canClick() the recorder's
    // state and the selected window. A change in these has to lead back to it, or the bar would
    // show old places or keep a step wrongly enabled.
    connect(&recorder_.catalogue(), &RecorderWindows::stepChanged, this, &StepBar::refresh);
    connect(&recorder_.catalogue(), &RecorderWindows::windowsChanged, this, &StepBar::refresh);
    connect(&recorder_.catalogue(), &RecorderWindows::selectedWindowIDChanged, this, &StepBar::refresh);
    connect(&recorder_, &RecorderViewModel::stateChanged, this, &StepBar::refresh);
    // No signal has arrived yet, so the first look is set by hand.
    refresh();
}

StepBarItem* StepBar::item(RecorderStep step) const
{
    for (StepBarItem* item : items_)
        if (item->step() == step)
            return item;
    return nullptr;
}

QList<StepBarItem*> StepBar::shownItems() const
{
    QList<StepBarItem*> shown;
    // isHidden() reflects what refresh() set on the item itself. isVisible() would also be false
    // while the bar or its window is off screen, and the list would come out empty.
    for (StepBarItem* item : items_)
        if (!item->isHidden())
            shown.append(item);
    return shown;
}

QList<StepConnector*> StepBar::shownConnectors() const
{
    QList<StepConnector*> shown;
    for (StepConnector* connector : connectors_)
        if (!connector->isHidden())
            shown.append(connector);
    return shown;
}

bool StepBar::canClick(RecorderStep step) const
{
    // Outside the idle state no step can be clicked, not even the window step. When idle, the
    // window step is open and the later ones need a selected window.
    if (!recorder_.state().is(RecorderState::Kind::idle))
        return false;
    return step == RecorderStep::window || recorder_.catalogue().selectedWindow().has_value();
}

void StepBar::refresh()
{
    const QList<RecorderStep> steps = recorder_.catalogue().visibleSteps();
    const qsizetype current = stepPosition(steps, recorder_.catalogue().step());
    for (StepBarItem* item : items_) {
        // The index counts visible steps only. With just window and options on show, options is at
        // 1, while tab gets -1, is hidden and keeps its earlier place.
        const qsizetype at = steps.indexOf(item->step());
        item->setVisible(at >= 0);
        if (at < 0)
            continue;
        // With three steps and the tab step current, current is 1: window at 0 is done, tab at 1
        // is current, options at 2 is upcoming.
        item->setPlace(at,
            at < current        ? StepProgress::done
                : at == current ? StepProgress::current
                                : StepProgress::upcoming);
        item->setEnabled(canClick(item->step()));
    }
    // The first connector follows the window step; the second is there only with the tab step.
    const bool withTab = steps.contains(RecorderStep::tab);
    // Without the tab step this connector leads straight to the record step, so any position past
    // the first fills it. With the tab step, the second one fills only at position 2. While the
    // tab step is away the second is also set to not done, so it does not come back filled from an
    // earlier visit.
    connectors_[0]->setDone(current > 0);
    connectors_[1]->setVisible(withTab);
    connectors_[1]->setDone(withTab && current > 1);
}

void StepBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPalette& pal = palette();
    painter.fillRect(rect(), theme::material(pal, 0.92));
    // Painted after the background, which would otherwise cover this one-pixel line along the
    // bottom edge.
    painter.fillRect(QRectF(0, height() - 1, width(), 1), theme::withOpacity(theme::primary(pal), 0.10));
}

} // namespace bastovin::setup
