#pragma once

#include "ui/Theme.h"

#include <QWidget>
#include <optional>

class QVariantAnimation;

namespace bastovin::ui {

// A status dot: a solid circle of the given diameter and, while animating, a halo that grows to
// 2.4 times the dot while fading out, again and again. The pulse starts when the dot is first
// shown while animating and then never stops: a dot whose animating turns true later shows its
// halo only once it runs (create a new dot to start over). The widget is 2.4 diameters square
// so the halo is not cut; the dot sits in its centre.
class PulsingDot : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool animating READ isAnimating WRITE setAnimating)
public:
    PulsingDot(Tone tone, qreal diameter, bool animating, QWidget* parent = nullptr);

    void setTone(Tone tone);
    // A fixed colour instead of a tone of the palette.
    void setColor(const QColor& colour);
    bool isAnimating() const { return animating_; }
    void setAnimating(bool animating);

    // The pulse has been started (it is never reset).
    bool pulseStarted() const { return pulseStarted_; }
    // The repeating halo animation is running now.
    bool isPulseRunning() const;
    qreal diameter() const { return diameter_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QColor colour() const;

    Tone tone_;
    std::optional<QColor> colour_;
    qreal diameter_;
    bool animating_;
    bool pulseStarted_ = false;
    qreal pulse_ = 0; // 0: halo on the dot; 1: grown and faded
    QVariantAnimation* animation_;
};

} // namespace bastovin::ui
