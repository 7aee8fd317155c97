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

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QToolBar>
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
// trailing ones at the far end), which each page shows only while it is shown.
void placePageTools(QToolBar& toolbar, const ContentView& content, AppModel& model)
{
    std::vector<ui::PageTitle*> pages;
    for (const SidebarItem item : allCases<SidebarItem>())
        pages.push_back(ui::PageTitle::of(content.page(item)));
    for (const ui::PageTitle* page : pages)
        if (page)
            toolbar.addActions(page->leadingActions());

    auto* titles = new QWidget(&toolbar);
    titles->setObjectName(QStringLiteral("navigation.titles"));
    auto* row = new QHBoxLayout(titles);
    row->setContentsMargins(8, 0, 0, 0);
    row->setSpacing(8);
    auto* title = new QLabel(titles);
    title->setObjectName(QStringLiteral("navigation.title"));
    title->setFont(ui::fonts::headline());
    auto* subtitle = new ui::ToneLabel(QString(), ui::Tone::secondary, ui::fonts::body(), titles);
    subtitle->setObjectName(QStringLiteral("navigation.subtitle"));
    row->addWidget(title);
    row->addWidget(subtitle);
    toolbar.addWidget(titles);
    const auto retitle = [&model, pages, title, subtitle] {
        const ui::PageTitle* shown = pages[caseIndex(model.selection())];
        title->setText(shown ? shown->title() : QString());
        subtitle->setText(shown ? shown->subtitle() : QString());
    };
    for (ui::PageTitle* page : pages)
        if (page)
            QObject::connect(page, &ui::PageTitle::titlesChanged, titles, retitle);
    QObject::connect(&model, &AppModel::selectionChanged, titles, retitle);
    retitle();

    auto* spacer = new QWidget(&toolbar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar.addWidget(spacer);
    for (const ui::PageTitle* page : pages)
        if (page)
            toolbar.addActions(page->trailingActions());
}

} // namespace

MainWindow& MainWindow::show(AppModel& model, const Parts& parts)
{
    QPointer<MainWindow>& window = sharedWindow();
    if (!window)
        window = new MainWindow(model, parts);
    window->bringToFront();
    return *window;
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
    placePageTools(*toolbar, *content_, model_);
    connect(toggleSidebar_, &QAction::triggered, content_, &ContentView::toggleSidebar);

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
