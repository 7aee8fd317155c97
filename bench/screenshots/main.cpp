// The screenshot gallery: every registered scene, light and dark, as PNG files. Run by
// `make screenshots` on the test desktop; not a benchmark.
//
//   screenshots [--out DIR] [--only TEXT[,TEXT…]] [--scale N] [--font-scale F]
//
// --scale writes <name>-<scheme>@<N>x.png at that device pixel ratio; --font-scale starts the
// program on a desktop whose default font is F times the usual 13 pixels (<name>-<scheme>@font<F>.png).

#include "Scene.h"
#include "ui/Appearance.h"
#include "ui/Motion.h"
#include "workflow/Detach.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFont>
#include <QStringList>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

using namespace bastovin;

namespace {

struct Options {
    QString out = QStringLiteral("build/screenshots");
    QStringList only;
    QString suffix; // after the scheme in each file name
    double fontScale = 0;
};

bool render(const screenshots::Scene& scene, ui::ColorScheme scheme, const QString& folder, const QString& tail)
{
    ui::Appearance::instance()->setOverride(scheme);
    auto host = std::make_unique<QWidget>();
    host->setWindowTitle(scene.name);
    host->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(host.get());
    layout->setContentsMargins(0, 0, 0, 0);
    QWidget* content = scene.build();
    layout->addWidget(content);
    host->resize(scene.size);
    host->show();
    if (!QTest::qWaitForWindowExposed(host.get(), 10000)) {
        std::fprintf(stderr, "screenshots: %s never came on screen\n", qPrintable(scene.name));
        return false;
    }
    if (scene.prepare)
        scene.prepare(content);
    // Work a page leaves for a later pass (rows, pages not shown) comes before the picture.
    bool passed = false;
    postAfterTimers(host.get(), [&passed] { passed = true; });
    if (!QTest::qWaitFor([&passed] { return passed; }, 10000))
        std::fprintf(stderr, "screenshots: %s: the later passes did not come\n", qPrintable(scene.name));
    QApplication::processEvents();
    const QString suffix = scheme == ui::ColorScheme::dark ? QStringLiteral("dark") : QStringLiteral("light");
    const QString path = QDir(folder).filePath(scene.name + u'-' + suffix + tail + QStringLiteral(".png"));
    if (!host->grab().save(path)) {
        std::fprintf(stderr, "screenshots: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--out") == 0 && hasValue)
            options.out = QString::fromLocal8Bit(argv[++i]);
        else if (std::strcmp(argv[i], "--only") == 0 && hasValue)
            options.only = QString::fromLocal8Bit(argv[++i]).split(u',', Qt::SkipEmptyParts);
        else if (std::strcmp(argv[i], "--scale") == 0 && hasValue) {
            qputenv("QT_SCALE_FACTOR", argv[++i]);
            options.suffix += u'@' + QString::fromLocal8Bit(argv[i]) + u'x';
        } else if (std::strcmp(argv[i], "--font-scale") == 0 && hasValue) {
            options.fontScale = QString::fromLocal8Bit(argv[++i]).toDouble();
            if (!(options.fontScale > 0)) {
                std::fprintf(stderr, "screenshots: --font-scale wants a positive number\n");
                return 2;
            }
            options.suffix += QStringLiteral("@font") + QString::fromLocal8Bit(argv[i]);
        } else {
            std::fprintf(stderr, "usage: %s [--out DIR] [--only TEXT[,TEXT...]] [--scale N] [--font-scale F]\n", argv[0]);
            return 2;
        }
    }

    // The player's back end, as the program's main chooses it.
    qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    QApplication app(argc, argv);
    ui::motion::setEnabled(false);
    if (options.fontScale > 0) {
        // As a desktop with a larger text size would start the program.
        QFont font = QApplication::font();
        font.setPixelSize(qRound(13 * options.fontScale));
        QApplication::setFont(font);
    }
    ui::Appearance::install();
    if (!QDir().mkpath(options.out)) {
        std::fprintf(stderr, "screenshots: cannot make %s\n", qPrintable(options.out));
        return 1;
    }
    // Keep the pointer off the windows so nothing is hovered by accident.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        QCursor::setPos(screen->geometry().bottomRight());

    int failures = 0;
    int written = 0;
    for (const auto& scene : screenshots::allScenes()) {
        if (!options.only.isEmpty()
            && std::none_of(options.only.begin(), options.only.end(), [&](const QString& part) { return scene.name.contains(part); }))
            continue;
        for (const auto scheme : { ui::ColorScheme::light, ui::ColorScheme::dark }) {
            if (render(scene, scheme, options.out, options.suffix))
                ++written;
            else
                ++failures;
        }
    }
    std::printf("screenshots: %d written, %d failed\n", written, failures);
    return failures == 0 && written > 0 ? 0 : 1;
}
