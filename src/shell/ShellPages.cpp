#include "shell/ShellPages.h"

#include "shell/SettingsPage.h"
#include "shell/ShellTexts.h"
#include "shell/UpdateManager.h"
#include "ui/Fonts.h"
#include "ui/SymbolView.h"
#include "ui/ToneLabel.h"

#include <QVBoxLayout>
#include <QWidget>

namespace bastovin::shell {

namespace {

// A page whose screen is not part of the program yet: its symbol and its name.
QWidget* placeholder(ui::Icon icon, const QString& title, QWidget* parent)
{
    auto* page = new QWidget(parent);
    auto* layout = new QVBoxLayout(page);
    layout->setSpacing(10);
    layout->addStretch(1);
    auto* symbol = new ui::SymbolView(icon, 40, ui::Tone::tertiary, page);
    layout->addWidget(symbol, 0, Qt::AlignHCenter);
    layout->addWidget(new ui::ToneLabel(title, ui::Tone::secondary, ui::fonts::title3(), page), 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return page;
}

} // namespace

PageFactories PageFactories::standard()
{
    PageFactories pages;
    pages.windows = [](AppModel&, QWidget* parent) {
        return placeholder(ui::Icon::macwindowOnRectangle, texts::windows, parent);
    };
    pages.recordings = [](AppModel&, QWidget* parent) {
        return placeholder(ui::Icon::filmStack, texts::recordings, parent);
    };
    pages.settings = [](AppModel& model, QWidget* parent) {
        return new SettingsPage(model, UpdateManager::shared(), SettingsPage::Environment::standard(), parent);
    };
    return pages;
}

} // namespace bastovin::shell
