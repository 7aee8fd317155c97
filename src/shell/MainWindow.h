#pragma once

#include <QMainWindow>
#include <QSize>

namespace bastovin::shell {

// The one main window of the program.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr QSize initialSize { 1240, 800 };
    static constexpr QSize smallestSize { 1040, 720 };

    explicit MainWindow(QWidget* parent = nullptr);
};

} // namespace bastovin::shell
