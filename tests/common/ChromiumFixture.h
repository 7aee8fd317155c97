#pragma once

// Debian's Chromium on the test desktop, for the browser-tab tests: started with a temporary
// profile, shown (not headless), optionally with a debugging port the browser picks itself.

#include "platform/browser/BrowserLocator.h"
#include "platform/x11/Windows.h"

#include <QColor>
#include <QJsonArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <vector>

namespace bastovin::test {

// Page files for a browser to show, in a temporary folder of their own.
class TestPages {
public:
    // A page with this title and a full-window colour, so pictures of different tabs differ.
    // A title with characters HTML cannot carry (control characters) is set from a script.
    // Returns its file URL.
    QString page(const QString& title, const QColor& colour);

private:
    QTemporaryDir folder_;
    int count_ = 0;
};

class ChromiumFixture {
public:
    // Starts Chromium with one window holding a tab for each URL, and waits until the window is
    // shown and, with a debugging port, until the browser lists every tab with its title (pages
    // without a title never count as loaded).
    explicit ChromiumFixture(const QStringList& urls, bool debuggingPort = true);
    ~ChromiumFixture();

    ChromiumFixture(const ChromiumFixture&) = delete;
    ChromiumFixture& operator=(const ChromiumFixture&) = delete;

    // The browser process (the launcher script hands over to it).
    qint64 pid() const { return pid_; }
    // The debugging port; 0 without one.
    quint16 port() const { return port_; }
    QString profileFolder() const { return profile_.path(); }
    bool running() const { return process_->state() == QProcess::Running; }
    // A browser locator that sees only this browser: other tests may run browsers of their own.
    browser::BrowserLocator locator() const;

    // Opens a further window with a tab for each URL, through the running browser, and waits
    // until it is shown (and listed, with a debugging port).
    void openWindow(const QStringList& urls);

    // The pages the browser lists (type "page"), in its order; empty without a debugging port.
    QJsonArray pages() const;

    // The browser's X windows that are shown, bottom of the stack first.
    std::vector<x11::ClientWindow> windows() const;
    // Waits until `count` of them are shown.
    bool waitForWindows(size_t count) const;

    // Ends the browser at once (SIGKILL) and waits for it.
    void kill();

private:
    QStringList commonArguments() const;
    bool waitForPages(qsizetype count) const;

    QTemporaryDir profile_;
    std::unique_ptr<QProcess> process_;
    qint64 pid_ = 0;
    quint16 port_ = 0;
};

} // namespace bastovin::test
