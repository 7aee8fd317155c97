#include "shell/MainMenu.h"

#include "shell/AppModel.h"
#include "shell/AppVersion.h"
#include "shell/HotKeyChoices.h"
#include "shell/SettingsTexts.h"
#include "shell/ShellTexts.h"
#include "workflow/RecorderViewModel.h"
#include "model/SettingsKeys.h"
#include "model/SettingsStore.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

namespace bastovin::shell {

namespace {

// A command whose shortcut works in every window of the program. The menu shows the key the
// way this desktop names it (the text after the tab), not Qt's own spelling.
QAction* command(QMenu* menu, const QString& title, const QString& label, const QKeySequence& keys)
{
    QAction* action = menu->addAction(title + u'\t' + label);
    action->setShortcut(keys);
    action->setShortcutContext(Qt::ApplicationShortcut);
    return action;
}

} // namespace

MainMenu::MainMenu(QMenuBar& bar, AppModel& model, Actions actions)
    : QObject(&bar)
    , model_(model)
    , actions_(std::move(actions))
{
    appMenu_ = bar.addMenu(texts::appMenu);
    about_ = appMenu_->addAction(texts::about);
    about_->setMenuRole(QAction::AboutRole);
    checkForUpdates_ = appMenu_->addAction(texts::checkForUpdates);
    checkForUpdates_->setEnabled(bool(actions_.checkForUpdates));
    appMenu_->addSeparator();
    quit_ = command(appMenu_, texts::quit, texts::quitShortcut, QKeySequence::Quit);
    quit_->setMenuRole(QAction::QuitRole);

    recordingMenu_ = bar.addMenu(texts::recordingMenu);
    // The bar and start/stop are the global hot keys' own actions: they name the keys chosen in
    // Settings, and take them in the program's windows too (while the global key is held by
    // the program, the desktop gives the key to it, never to both).
    quickRecordBar_ = command(recordingMenu_, texts::quickRecordBar, QString(), QKeySequence());
    startStop_ = command(recordingMenu_, texts::startStopRecording, QString(), QKeySequence());
    // Command-Option is Super+Alt here.
    pauseResume_ = command(recordingMenu_, texts::pauseResume, texts::pauseResumeShortcut,
        QKeySequence(Qt::META | Qt::ALT | Qt::Key_P));

    connect(about_, &QAction::triggered, this, &MainMenu::showAbout);
    connect(checkForUpdates_, &QAction::triggered, this, [this] {
        if (actions_.checkForUpdates)
            actions_.checkForUpdates();
    });
    connect(quit_, &QAction::triggered, this, [this] {
        if (actions_.quit)
            actions_.quit();
    });
    connect(quickRecordBar_, &QAction::triggered, this, [this] {
        if (IQuickRecord* quick = model_.quickRecord())
            quick->toggle();
    });
    // Unlike the hot key, the command leaves the page as it is: a start without a usable window
    // is reported by the recorder, which brings the window forward itself.
    connect(startStop_, &QAction::triggered, this, [this] { model_.recorder().toggleRecording(); });
    connect(pauseResume_, &QAction::triggered, this, [this] {
        RecorderViewModel& recorder = model_.recorder();
        if (recorder.state().is(RecorderState::Kind::paused))
            recorder.resume();
        else
            recorder.pause();
    });
    connect(&model_.recorder(), &RecorderViewModel::stateChanged, this, &MainMenu::render);
    render(model_.recorder().state());
    connect(&model_.settings(), &SettingsStore::changed, this, [this](const QString& key) {
        if (key == bastovin::keys::hotKeyChoice || key == bastovin::keys::quickHotKey)
            renderHotKeys();
    });
    renderHotKeys();
}

void MainMenu::renderHotKeys()
{
    const auto show = [](QAction* action, const QString& title, const HotKeyCombination& combination) {
        action->setText(title + u'\t' + QString::fromLatin1(combination.label));
        action->setShortcut(keySequenceOf(combination));
    };
    const SettingsStore& settings = model_.settings();
    show(quickRecordBar_, texts::quickRecordBar, combinationOf(settings.choice<QuickHotKeyChoice>(bastovin::keys::quickHotKey)));
    show(startStop_, texts::startStopRecording, combinationOf(settings.choice<HotKeyChoice>(bastovin::keys::hotKeyChoice)));
}

void MainMenu::render(RecorderState state)
{
    pauseResume_->setEnabled(state.isRunning());
}

void MainMenu::showAbout()
{
    const AppVersion version = AppVersion::current();
    auto* box = new QMessageBox(QMessageBox::NoIcon, texts::about,
        texts::aboutText(settingstexts::versionAndBuild(version.version, version.build)), QMessageBox::Ok,
        appMenu_->window());
    box->setTextFormat(Qt::RichText);
    box->setIconPixmap(QApplication::windowIcon().pixmap(64, 64));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

} // namespace bastovin::shell
