#pragma once

#include "model/CaptureWindow.h"
#include "model/Geometry.h"

#include <QSize>
#include <QString>
#include <vector>

namespace bastovin::capture {

// One window as the desktop describes it, before the listing rules pick the ones to offer.
struct WindowCandidate {
    CaptureWindow window; // every field filled in
    bool normalLayer = true; // an ordinary application window (not a panel, menu or tooltip)
    bool hasOwner = true; // its process is known
};

// Whether a frame is the size of one of the screens (within 2 points each way): a window that
// is off screen yet screen-sized is a full-screen window on another virtual desktop.
bool isScreenSized(const RectD& frame, const std::vector<SizeD>& screens);

// The listing rules, in order: an ordinary window; when off screen, screen-sized and titled;
// with a known process; not one of ours; with an application name; at least 120 × 80; and,
// when untitled and not a Chrome-family browser's, at least 300 × 200.
bool isListed(const WindowCandidate& candidate, const std::vector<SizeD>& screens, qint64 ownPid);

// By application name, then title (each compared case-insensitively in the user's language),
// then id: a strict order even for names that differ only in case.
void sortWindows(std::vector<CaptureWindow>& windows);

// The stream's picture size for a window of `points` at `scale` pixels per point: even, at
// least 2 and at most 8192 on each side.
QSize streamPixelSize(const SizeD& points, double scale);

} // namespace bastovin::capture
