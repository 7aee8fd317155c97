#include "shell/BastovinApp.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // Playback goes through Qt Multimedia's FFmpeg back end.
    qputenv("QT_MEDIA_BACKEND", "ffmpeg");

    QApplication app(argc, argv);
    bastovin::shell::BastovinApp::describeApplication();
    return bastovin::shell::BastovinApp::exec();
}
