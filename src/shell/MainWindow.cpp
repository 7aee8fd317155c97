#include "shell/MainWindow.h"

#include "shell/ShellTexts.h"

#include <QWidget>

namespace bastovin::shell {

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
{
    setWindowTitle(texts::mainWindowTitle);
    setMinimumSize(smallestSize);
    resize(initialSize);
    setCentralWidget(new QWidget(this));
}

} // namespace bastovin::shell
