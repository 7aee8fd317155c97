#pragma once

#include "model/Geometry.h"
#include "workflow/ICountdownOverlay.h"

#include <QObject>
#include <QVariantAnimation>
#include <QWidget>
#include <memory>
#include <optional>

namespace bastovin {

// The number the badge shows.
class CountdownState : public QObject {
    Q_OBJECT
    Q_PROPERTY(int value READ value WRITE setValue NOTIFY valueChanged)
public:
    int value() const { return value_; }
    void setValue(int value);

signals:
    void valueChanged(int value);

private:
    int value_ = 3;
};

// The badge's window: 240 × 240, above every window, on every workspace, out of the window
// manager's hands (so never focused), and click-through (its input shape is empty, so clicks
// reach the window below). Without a compositor its corners cannot be transparent, so it is cut
// to its circle.
class CountdownBadge : public QWidget {
    Q_OBJECT
public:
    static constexpr int side = 240;

    explicit CountdownBadge(CountdownState& state);

    // Where the badge goes for a window frame (or the primary screen without one).
    static QPoint topLeftFor(const std::optional<RectD>& over);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void valueChanged(int value);

    CountdownState& state_;
    int previous_ = 0; // the number on its way out
    int shown_ = 0;
    qreal progress_ = 1; // 0 to 1 through the change from previous_ to the state's value
    QVariantAnimation change_;
};

// Shows the badge in its own top-level window; one new window per countdown.
class CountdownOverlay final : public ICountdownOverlay {
public:
    CountdownOverlay();
    ~CountdownOverlay() override;

    void show(int value, const std::optional<RectD>& over) override;
    void hide() override;

    const CountdownState& state() const { return state_; }
    // The badge while it is up.
    QWidget* panel() const { return panel_.get(); }

private:
    CountdownState state_;
    std::unique_ptr<CountdownBadge> panel_;
};

} // namespace bastovin
