#pragma once

// The recording page over the real recorder model, whose engine and desktop are the workflow's
// fakes, with motion off so every change shows at once.

#include "common/FakeNeighbours.h"
#include "setup/RecordingPage.h"
#include "ui/Motion.h"
#include "common/WorkflowFakes.h"
#include "workflow/RecorderWindows.h"

#include <QApplication>
#include <QTest>
#include <memory>

namespace bastovin::test {

// A picture in one colour, as a window's thumbnail.
inline QImage picture(QColor colour, QSize size = { 320, 200 })
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

struct PageHarness {
    RecorderHarness recorder;
    FakeShell shell;
    QStringList revealed;
    std::unique_ptr<setup::RecordingPage> page;

    PageHarness()
    {
        ui::motion::setEnabled(false);
        recorder.categories = {
            { QStringLiteral("chromium"), AppCategory::browsers },
            { QStringLiteral("google-chrome"), AppCategory::browsers },
            { QStringLiteral("firefox"), AppCategory::browsers },
            { QStringLiteral("org.gnome.Terminal"), AppCategory::developer },
            { QStringLiteral("code"), AppCategory::developer },
        };
        recorder.set(keys::windowCategory, QStringLiteral("all"));
        page = std::make_unique<setup::RecordingPage>(*recorder.model, recorder.settings, shell);
        page->setRevealFile([this](const QString& path) { revealed.append(path); });
        page->resize(1030, 800);
    }
    ~PageHarness() { page.reset(); }

    RecorderViewModel& model() { return *recorder.model; }

    // Lists these windows (thumbnails arrive with the listing).
    void list(std::vector<CaptureWindow> windows)
    {
        recorder.source->windows = std::move(windows);
        recorder.refresh();
        drainEvents();
    }

    // Shows the page in an active window, and lets its first refresh finish.
    bool showActive()
    {
        page->show();
        QApplication::setActiveWindow(page.get());
        const bool active = QTest::qWaitForWindowActive(page.get(), 30000);
        drainEvents();
        return active;
    }

    const CaptureWindow& listed(quint32 id)
    {
        for (const CaptureWindow& w : model().catalogue().windows())
            if (w.id == id)
                return w;
        throw std::runtime_error("not listed");
    }
};

// Windows of several kinds: a browser of the Chromium family, a terminal and an editor, a
// minimised window and one on another workspace.
inline std::vector<CaptureWindow> desktopWindows()
{
    auto named = [](quint32 id, const char* bundleID, const char* app, const char* title,
                     bool onScreen = true) {
        CaptureWindow w = fakeWindow(id, QString::fromUtf8(bundleID), onScreen, QString::fromUtf8(title));
        w.appName = QString::fromUtf8(app);
        return w;
    };
    std::vector<CaptureWindow> windows {
        named(1, "chromium", "Chromium", "Release notes - Chromium"),
        named(2, "org.gnome.Terminal", "Terminal", "make test"),
        named(3, "code", "Code", "main.cpp"),
        named(4, "mystery", "Mystery", "Presentation", false),
        named(5, "firefox", "Firefox", "Mail", false),
    };
    windows[3].isMinimized = true;
    windows[4].isFullScreen = true;
    return windows;
}

} // namespace bastovin::test
