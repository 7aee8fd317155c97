#pragma once

#include "platform/browser/BrowserFamily.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace bastovin::browser {

// One running browser process (the browser itself, not one of its helpers).
struct BrowserProcess {
    qint64 pid = 0;
    QString executable;
    QStringList arguments; // the command line, program first
    // The browser rewrites its command line as one text, its words joined by spaces. It is then
    // split before each "--", so the last switch also carries the words (addresses) after it.
    bool joined = false;

    friend bool operator==(const BrowserProcess&, const BrowserProcess&) = default;
};

// The browser to talk to and, when it has one, the port of its debugging endpoint.
struct LocatedBrowser {
    BrowserProcess process;
    std::optional<quint16> port;
};

// Finds the browsers of the Chromium family among this user's processes and the debugging
// endpoint each one offers, by reading the process files. Never talks to a browser.
class BrowserLocator {
public:
    // `procRoot` is where the process files are read (a fake folder in tests).
    explicit BrowserLocator(QString procRoot = QStringLiteral("/proc"));

    // Only processes this accepts are seen: tests look at their own browser alone.
    void setProcessFilter(std::function<bool(qint64 pid)> accept) { accept_ = std::move(accept); }

    // The family's browser processes, lowest process id first. Helper processes (renderers,
    // the zygote: anything started with --type=) are left out.
    std::vector<BrowserProcess> processes(const BrowserFamily& family) const;

    // The port of the process's debugging endpoint: --remote-debugging-port=N (N > 0) on its
    // command line, else the port in DevToolsActivePort of its profile folder (the one from
    // --user-data-dir, else the family's default). Nothing when it offers none.
    std::optional<quint16> debuggingPort(const BrowserProcess& process, const BrowserFamily& family) const;

    // Whether the same program still runs under that process id.
    bool isRunning(const BrowserProcess& process) const;

    // The first of the family's processes with an endpoint, else the first without one;
    // nothing when none runs.
    std::optional<LocatedBrowser> locate(const BrowserFamily& family) const;

    // Whether a browser of any of these families offers a debugging endpoint, from one pass
    // over the process files for all of them.
    bool anyOffersEndpoint(const std::vector<BrowserFamily>& families) const;

private:
    struct Found {
        const BrowserFamily* family;
        BrowserProcess process;
    };
    // One pass over the process files: the browser processes of these families (helpers left
    // out), lowest process id first.
    std::vector<Found> scan(const std::vector<const BrowserFamily*>& families) const;
    // The program a process runs; empty when it cannot be read.
    QString executableOf(qint64 pid) const;
    std::optional<BrowserProcess> readProcess(qint64 pid) const;
    QString profileFolder(const BrowserProcess& process, const BrowserFamily& family) const;

    QString procRoot_;
    std::function<bool(qint64)> accept_;
};

} // namespace bastovin::browser
