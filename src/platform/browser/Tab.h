#pragma once

#include <QHash>
#include <QString>

namespace bastovin::browser {

// One tab of a browser window, as the browser's debugging endpoint lists it.
struct Tab {
    QString id; // "<window id>-<index>", unique within one listing
    qint64 index = 0; // position in its window, from 1 (see TabOrder: a listing position)
    QString title;
    QString url;
    bool isActive = false;
    // The browser's own id of the tab, what a switch asks for; empty when the listing gave
    // none. It takes part in equality: the same title at the same place may be another tab,
    // and a kept copy must not go on naming a closed one.
    QString targetId;

    // The URL's host, without a leading lower-case "www."; the URL itself when it has no host.
    QString host() const;
    // The title; else the host; else "Untitled".
    QString displayTitle() const;
    // The key the recorder files this tab's preview under.
    QString previewKey() const { return url + QLatin1Char('|') + title; }

    friend bool operator==(const Tab&, const Tab&) = default;
};

inline size_t qHash(const Tab& tab, size_t seed = 0)
{
    return qHashMulti(seed, tab.id, tab.index, tab.title, tab.url, tab.isActive, tab.targetId);
}

} // namespace bastovin::browser
