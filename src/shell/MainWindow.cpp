#include "shell/MainWindow.h"

#include "model/SettingsKeys.h"
#include "model/SettingsStore.h"
#include "shell/AppModel.h"
#include "shell/ContentView.h"
#include "shell/ShellTexts.h"
#include "ui/Fonts.h"
#include "ui/Icons.h"
#include "ui/PageTitle.h"
#include "ui/Theme.h"
#include "ui/ToneLabel.h"
#include "workflow/PermissionService.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QToolBar>
#include <array>
#include <vector>

namespace bastovin::shell {

namespace {

QPointer<MainWindow>& sharedWindow()
{
    static QPointer<MainWindow> window;
    return window;
}

// Moves and resizes are written once they have stopped for this long.
constexpr int kSaveDelayMs = 400;

// The toolbar as part of the window rather than a panel on it: the window's colour and a
// hairline under it.
class NavigationBar : public QToolBar {
public:
    explicit NavigationBar(QWidget* parent)
        : QToolBar(parent)
    {
        setMovable(false);
        setFloatable(false);
        setIconSize(QSize(18, 18));
        setContentsMargins(6, 2, 6, 2);
        toggleViewAction()->setVisible(false);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Window));
        painter.fillRect(QRect(0, height() - 1, width(), 1), ui::theme::cardStroke(palette()));
    }
};

// What the pages put in the toolbar, the one place for a page's title and commands: the shown
// page's title and subtitle, and every page's own actions (leading ones before the title,
// trailing ones at the far end, each in the sidebar's order), which each page shows only while
// it is shown. A page made later than the window brings its actions when it comes.
class PageTools : public QObject {
public:
    PageTools(QToolBar& toolbar, ContentView& content, AppModel& model)
        : QObject(&toolbar)
        , toolbar_(toolbar)
        , model_(model)
    {
        auto* titles = new QWidget(&toolbar);
        titles->setObjectName(QStringLiteral("navigation.titles"));
        auto* row = new QHBoxLayout(titles);
        row->setContentsMargins(8, 0, 0, 0);
        row->setSpacing(8);
        title_ = new QLabel(titles);
        title_->setObjectName(QStringLiteral("navigation.title"));
        title_->setFont(ui::fonts::headline());
        subtitle_ = new ui::ToneLabel(QString(), ui::Tone::secondary, ui::fonts::body(), titles);
        subtitle_->setObjectName(QStringLiteral("navigation.subtitle"));
        row->addWidget(title_);
        row->addWidget(subtitle_);
        titles_ = toolbar.addWidget(titles);

        auto* spacer = new QWidget(&toolbar);
        spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        toolbar.addWidget(spacer);

        for (const SidebarItem item : allCases<SidebarItem>())
            if (QWidget* page = content.madePage(item))
                add(item, page);
        connect(&content, &ContentView::pageMade, this, &PageTools::add);
        connect(&model_, &AppModel::selectionChanged, this, &PageTools::retitle);
        retitle();
    }

private:
    void add(SidebarItem item, QWidget* page)
    {
        ui::PageTitle* tools = ui::PageTitle::of(page);
        if (!tools)
            return;
        const std::size_t index = caseIndex(item);
        pages_[index] = tools;
        // Before the actions of the first page after this one that has brought its own.
        const auto before = [&](const QList<QAction*>& (ui::PageTitle::*actions)() const, QAction* otherwise) {
            for (std::size_t later = index + 1; later < pages_.size(); ++later)
                if (pages_[later] && !((*pages_[later]).*actions)().isEmpty())
                    return ((*pages_[later]).*actions)().first();
            return otherwise;
        };
        toolbar_.insertActions(before(&ui::PageTitle::leadingActions, titles_), tools->leadingActions());
        toolbar_.insertActions(before(&ui::PageTitle::trailingActions, nullptr), tools->trailingActions());
        connect(tools, &ui::PageTitle::titlesChanged, this, &PageTools::retitle);
        retitle();
    }

    void retitle()
    {
        const ui::PageTitle* shown = pages_[caseIndex(model_.selection())];
        title_->setText(shown ? shown->title() : QString());
        subtitle_->setText(shown ? shown->subtitle() : QString());
    }

    QToolBar& toolbar_;
    AppModel& model_;
    std::array<QPointer<ui::PageTitle>, 3> pages_ {};
    QAction* titles_ = nullptr;
    QLabel* title_ = nullptr;
    ui::ToneLabel* subtitle_ = nullptr;
};

} // namespace

MainWindow& MainWindow::make(AppModel& model, const Parts& parts)
{
    QPointer<MainWindow>& window = sharedWindow();
    if (!window)
        window = new MainWindow(model, parts);
    return *window;
}

MainWindow& MainWindow::show(AppModel& model, const Parts& parts)
{
    MainWindow& window = make(model, parts);
    window.bringToFront();
    return window;
}

MainWindow* MainWindow::shared()
{
    return sharedWindow().data();
}

void MainWindow::releaseShared()
{
    delete sharedWindow().data();
}

MainWindow::MainWindow(AppModel& model, Parts parts, QWidget* parent)
    : QMainWindow(parent)
    , model_(model)
{
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(texts::mainWindowTitle);
    setMinimumSize(smallestSize);
    // The toolbar's own show/hide menu would let the only sidebar toggle disappear.
    setContextMenuPolicy(Qt::NoContextMenu);

    auto* toolbar = new NavigationBar(this);
    toolbar->setObjectName(QStringLiteral("navigation"));
    toggleSidebar_ = toolbar->addAction(ui::icons::icon(ui::Icon::sidebarLeading), texts::toggleSidebar);
    toggleSidebar_->setToolTip(texts::toggleSidebarHelp);
    addToolBar(Qt::TopToolBarArea, toolbar);

    menu_ = new MainMenu(*menuBar(), model_, std::move(parts.commands));
    content_ = new ContentView(model_, std::move(parts.pages), this);
    setCentralWidget(content_);
    new PageTools(*toolbar, *content_, model_);
    connect(toggleSidebar_, &QAction::triggered, content_, &ContentView::toggleSidebar);
    // Every relaunch button (the permission banner's, the Settings page's) is in this window.
    connect(&model_.permissions(), &PermissionService::relaunchFailed, this, &MainWindow::showRelaunchFailure);

    restoreFrame();
    saveTimer_.setSingleShot(true);
    saveTimer_.setInterval(kSaveDelayMs);
    connect(&saveTimer_, &QTimer::timeout, this, &MainWindow::saveFrame);
    connect(qApp, &QCoreApplication::aboutToQuit, this, &MainWindow::saveFrame);
}

MainWindow::~MainWindow()
{
    if (saveTimer_.isActive())
        saveFrame();
}

void MainWindow::showRelaunchFailure(const QString& title, const QString& message)
{
    auto* box = new QMessageBox(QMessageBox::Warning, title, title, QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("relaunchFailed"));
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(message);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void MainWindow::bringToFront()
{
    if (isMinimized())
        showNormal();
    else
        QMainWindow::show();
    raise();
    activateWindow();
}

void MainWindow::restoreFrame()
{
    if (const auto saved = model_.settings().dataValue(bastovin::keys::mainWindowGeometry); saved && restoreGeometry(*saved))
        return;
    resize(initialSize);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), initialSize);
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void MainWindow::saveFrame()
{
    saveTimer_.stop();
    if (!isVisible() && !isMinimized())
        return;
    model_.settings().setData(bastovin::keys::mainWindowGeometry, saveGeometry());
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    saveFrame();
    // Hidden, not gone: the next show brings this window back as it was.
    event->accept();
    emit closed();
}

void MainWindow::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    if (isVisible())
        saveTimer_.start();
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    if (isVisible())
        saveTimer_.start();
}

} // namespace bastovin::shell
