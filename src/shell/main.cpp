#include "shell/MainWindow.h"
#include "shell/ShellTexts.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // Playback goes through Qt Multimedia's FFmpeg back end.
    qputenv("QT_MEDIA_BACKEND", "ffmpeg");

    QApplication app(argc, argv);
    QApplication::setApplicationName(bastovin::shell::texts::appName);
    QApplication::setOrganizationName(bastovin::shell::texts::appName);
    QApplication::setDesktopFileName(QStringLiteral("bastovin"));

    bastovin::shell::MainWindow window;
    window.show();
    return QApplication::exec();
}
