#include "shell/BastovinApp.h"

#include <QApplication>
#include <QLoggingCategory>

int main(int argc, char** argv)
{
    // Playback goes through Qt Multimedia's FFmpeg back end.
    qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    // Its decoder search prints uncategorised debug lines on every file; our own messages all
    // have categories.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));

    QApplication app(argc, argv);
    bastovin::shell::BastovinApp::describeApplication();
    return bastovin::shell::BastovinApp::exec();
}
