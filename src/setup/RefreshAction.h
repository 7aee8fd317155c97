#pragma once

#include <QToolButton>
#include <QWidgetAction>

namespace bastovin::ui {
class SpinnerTicks;
}

namespace bastovin::setup {

// The page's Refresh for a tool bar: "Refresh" with its symbol, or a small spinner in its place
// while the window list loads. It stays clickable while loading; the recorder ignores a second
// refresh.
class RefreshAction : public QWidgetAction {
    Q_OBJECT
public:
    explicit RefreshAction(QObject* parent = nullptr);

    void setLoading(bool loading);
    bool isLoading() const { return loading_; }

signals:
    void loadingChanged(bool loading);

protected:
    QWidget* createWidget(QWidget* parent) override;

private:
    bool loading_ = false;
};

// The tool-bar button of a RefreshAction.
class RefreshButton : public QToolButton {
    Q_OBJECT
public:
    RefreshButton(RefreshAction* action, QWidget* parent);

    bool showsSpinner() const { return loading_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void setLoading(bool loading);

    bool loading_ = false;
    ui::SpinnerTicks* ticks_;
};

} // namespace bastovin::setup
