#pragma once

#include "model/Geometry.h"

#include <QImage>
#include <QTimer>
#include <QWidget>
#include <optional>

namespace bastovin::setup {

class AreaSelectorView;

// The area selector's panel: a frameless window laid exactly over another program's window,
// above everything and outside the window manager's care, so that it neither moves nor takes
// the focus from that window. It holds the keyboard while it is shown (Return confirms, Escape
// cancels) and always lets it go. Translucent over the live window where a compositing manager
// runs; elsewhere it shows the window's picture under the crop box.
class SelectorPanel : public QWidget {
    Q_OBJECT
public:
    // `geometry` in this program's (logical) pixels; `windowSize` in the window's points, for the
    // size label; `start` the box to begin with.
    SelectorPanel(QRect geometry, QSizeF windowSize, const RectD& start, bool translucent);
    ~SelectorPanel() override;

    // The window's picture, painted under the box where the panel cannot be translucent.
    void setBackground(const QImage& picture);
    void present();
    // The first call hides the panel, lets the keyboard go and reports `chosen`; later calls do
    // nothing.
    void finish(std::optional<bastovin::RectD> chosen);

    AreaSelectorView* view() const { return view_; }
    bool isTranslucent() const { return translucent_; }
    // Whether the X server gave the panel the keyboard.
    bool holdsKeyboard() const { return holdsKeyboard_; }

signals:
    // Once: the chosen rectangle (exactly the unit square for "Full window"), or nothing.
    void done(std::optional<bastovin::RectD> chosen);
    void keyboardTaken();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void tryGrabKeyboard();
    void releaseKeyboardGrab();

    AreaSelectorView* view_;
    bool translucent_;
    bool finished_ = false;
    bool holdsKeyboard_ = false;
    int grabAttempts_ = 0;
    QTimer grabRetry_;
};

} // namespace bastovin::setup
