#include "shell/ContentView.h"

#include "platform/desktop/ShowInFolder.h"
#include "shell/AppModel.h"
#include "shell/ShownPageLayout.h"
#include "shell/SidebarView.h"
#include "ui/AfterFirstPaint.h"
#include "ui/AnimatedValue.h"
#include "ui/Motion.h"
#include "ui/Theme.h"
#include "workflow/Detach.h"
#include "workflow/PermissionService.h"

#include <QDialog>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPropertyAnimation>
#include <QShowEvent>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

namespace bastovin::shell {

namespace {

constexpr ui::Spring kSidebarSpring { 0.25, 1.0 };
constexpr int kPageFadeMs = 180;

// The line between the sidebar and the page, one pixel wide and as quiet as a card's border;
// it is still the handle that resizes the sidebar.
class Hairline : public QSplitterHandle {
public:
    using QSplitterHandle::QSplitterHandle;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), ui::theme::cardStroke(palette()));
    }
};

class SidebarSplitter : public QSplitter {
public:
    using QSplitter::QSplitter;

protected:
    QSplitterHandle* createHandle() override { return new Hairline(orientation(), this); }
};

// Fades a page in once it is the current one.
void fadeIn(QWidget* page)
{
    if (!ui::motion::enabled())
        return;
    auto* effect = new QGraphicsOpacityEffect(page);
    effect->setOpacity(0);
    page->setGraphicsEffect(effect);
    auto* fade = new QPropertyAnimation(effect, "opacity", effect);
    fade->setDuration(kPageFadeMs);
    fade->setEasingCurve(QEasingCurve::InOutQuad);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    // The effect goes with the fade: a page left with an effect renders through an off-screen
    // picture for ever.
    QObject::connect(fade, &QPropertyAnimation::finished, page, [page] { page->setGraphicsEffect(nullptr); });
    fade->start();
}

} // namespace

ContentView::ContentView(AppModel& model, PageFactories pages, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , factories_(std::move(pages))
    , sidebarWidth_(new ui::AnimatedValue(kSidebarSpring, sidebarIdeal, this))
{
    setObjectName(QStringLiteral("content"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    splitter_ = new SidebarSplitter(Qt::Horizontal, this);
    splitter_->setChildrenCollapsible(false);
    splitter_->setHandleWidth(1);
    sidebar_ = new SidebarView(model_, splitter_);
    sidebar_->setMinimumWidth(sidebarMinimum);
    sidebar_->setMaximumWidth(sidebarMaximum);
    stack_ = new QWidget(splitter_);
    stack_->setObjectName(QStringLiteral("content.pages"));
    pagesLayout_ = new ShownPageLayout(stack_);
    pagesLayout_->setContentsMargins(0, 0, 0, 0);
    // The window is built with its sidebar; the shown page follows on the next pass, the others
    // one per pass once the window has first been painted, so no single pass builds them all.
    placeholder_ = new QWidget(stack_);
    placeholder_->setObjectName(QStringLiteral("content.placeholder"));
    pagesLayout_->addWidget(placeholder_);
    splitter_->addWidget(sidebar_);
    splitter_->addWidget(stack_);
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    splitter_->setSizes({ sidebarIdeal, 10000 });
    layout->addWidget(splitter_);

    connect(&model_, &AppModel::selectionChanged, this, &ContentView::showPage);
    connect(&model_, &AppModel::playerItemChanged, this, &ContentView::presentPlayer);
    connect(sidebarWidth_, &ui::AnimatedValue::valueChanged, this, [this](qreal width) {
        const int total = splitter_->width();
        splitter_->setSizes({ int(width), std::max(0, total - int(width)) });
    });
    connect(sidebarWidth_, &ui::AnimatedValue::settled, this, &ContentView::sidebarSettled);
    QTimer::singleShot(0, this, [this] { page(model_.selection()); });
    // The pages not shown follow once the window has first been painted.
    ui::afterFirstPaint(this, [this] { makeNextPage(); });
}

QWidget* ContentView::page(SidebarItem item)
{
    const std::size_t index = caseIndex(item);
    if (pages_[index])
        return pages_[index];
    const std::array<PageFactories::Page*, 3> makers { &factories_.windows, &factories_.recordings, &factories_.settings };
    QWidget* made = *makers[index] ? (*makers[index])(model_, stack_) : new QWidget(stack_);
    made->setObjectName(QStringLiteral("page.") + rawValue(item));
    pages_[index] = made;
    pagesLayout_->addWidget(made);
    // Only the selected page is ever shown; until it exists, the empty placeholder is.
    if (QWidget* selected = pages_[caseIndex(model_.selection())])
        pagesLayout_->showPage(selected);
    emit pageMade(item, made);
    return made;
}

void ContentView::makeNextPage()
{
    // One page per pass, each taking its turn after the timers that fell due meanwhile.
    for (const SidebarItem item : allCases<SidebarItem>()) {
        if (!madePage(item)) {
            page(item);
            postAfterTimers(this, [this] { makeNextPage(); });
            return;
        }
    }
}

QWidget* ContentView::currentPage() const
{
    QWidget* shown = pagesLayout_->currentWidget();
    return shown == placeholder_ ? nullptr : shown;
}

QDialog* ContentView::playerSheet() const
{
    return sheet_ && sheet_->isVisible() ? sheet_.data() : nullptr;
}

void ContentView::showPage(SidebarItem item)
{
    QWidget* next = page(item);
    if (pagesLayout_->currentWidget() == next)
        return;
    pagesLayout_->showPage(next);
    fadeIn(next);
}

void ContentView::toggleSidebar()
{
    sidebarShown_ = !sidebarShown_;
    // From wherever it is now; the sidebar may shrink below its minimum only while it moves.
    if (sidebarShown_) {
        sidebar_->show();
    } else {
        sidebarRestWidth_ = std::clamp(sidebar_->width(), sidebarMinimum, sidebarMaximum);
    }
    sidebar_->setMinimumWidth(0);
    sidebarWidth_->jumpTo(sidebar_->isVisible() ? splitter_->sizes().value(0) : 0);
    sidebarWidth_->animateTo(sidebarShown_ ? sidebarRestWidth_ : 0);
}

void ContentView::sidebarSettled()
{
    if (sidebarShown_) {
        sidebar_->setMinimumWidth(sidebarMinimum);
    } else {
        sidebar_->hide();
    }
}

void ContentView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    model_.permissions().refresh();
    // A player item set while the window was closed opens with it.
    presentPlayer();
}

void ContentView::presentPlayer()
{
    const std::optional<PlayerItem>& item = model_.playerItem();
    if (!item) {
        if (sheet_ && sheet_->isVisible())
            sheet_->close();
        return;
    }
    if (!factories_.playerSheet || !window()->isVisible())
        return;
    if (!sheet_) {
        sheet_ = new QDialog(this);
        sheet_->setObjectName(QStringLiteral("playerSheet"));
        sheet_->setWindowModality(Qt::WindowModal);
        auto* layout = new QVBoxLayout(sheet_);
        layout->setContentsMargins(0, 0, 0, 0);
        connect(sheet_, &QDialog::finished, this, &ContentView::sheetFinished);
    }
    // Another item replaces the content of the open sheet.
    dropSheetContent();
    QWidget* content = factories_.playerSheet(model_, *item, [](const QString& path) { detach(showInFolder(path)); }, sheet_);
    sheet_->layout()->addWidget(content);
    sheet_->setWindowTitle(content->windowTitle()); // also its name for assistive technology
    if (!sheet_->isVisible())
        sheet_->open();
}

void ContentView::dropSheetContent()
{
    while (QLayoutItem* old = sheet_->layout()->takeAt(0)) {
        // Later: the old content may be what asked for the new item, or what closed the sheet.
        if (QWidget* widget = old->widget()) {
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete old;
    }
}

void ContentView::sheetFinished()
{
    // Closed by the user or by its content: its player, decoder and file go with it, and the
    // model lets go of the item.
    if (sheet_)
        dropSheetContent();
    if (model_.playerItem())
        model_.setPlayerItem(std::nullopt);
}

} // namespace bastovin::shell
