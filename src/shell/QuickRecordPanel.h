#pragma once

#include <QPoint>
#include <QWidget>
#include <functional>
#include <optional>

namespace bastovin::shell {

// The floating window of the quick-record bar: frameless, above other windows, on every
// workspace, out of the task bar, and never given the keyboard, so the window being recorded
// keeps it. The bar's content fills it; dragging its background moves it.
class QuickRecordPanel : public QWidget {
    Q_OBJECT
public:
    // `translucent`: a compositing manager runs, so what lies outside the bar's rounded shape
    // shows the desktop; without one that part is cut away.
    explicit QuickRecordPanel(bool translucent, QWidget* parent = nullptr);

    // Puts `content` into the panel as its only child.
    void setContent(QWidget* content);
    QWidget* content() const { return content_; }
    bool isTranslucent() const { return translucent_; }

    // Shows the panel in front without taking the keyboard from the active window.
    void bringToFront();

    // Where nothing shows through (no compositing manager), the panel is cut to the content's
    // outline: `outline` in the content's coordinates, with rounded corners of `radius`. Cut from
    // the laid-out content, and again whenever the content's size changes.
    void setOutline(std::function<QRect()> outline, int radius);

signals:
    // The user dragged the panel elsewhere: the middle of its bottom edge, now.
    void dragged(QPoint anchor);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void showOnEveryWorkspace();
    void cutToOutline();

    bool translucent_;
    QWidget* content_ = nullptr;
    std::function<QRect()> outline_;
    int radius_ = 0;
    std::optional<QPoint> grab_; // where the press was, relative to the panel's corner
    bool moved_ = false;
};

} // namespace bastovin::shell
