#pragma once

#include "ui/Icon.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>

class QButtonGroup;

namespace bastovin::setup {

// The cards of the options panel, in the tab bar's order.
enum class OptionTab { area, frame, capture, camera };

// One tab of the bar: its symbol (15 px) over its title (caption 2), white on the accent pill
// when chosen. Assistive technology sees a page tab, selected when chosen.
class OptionTabButton : public QAbstractButton {
    Q_OBJECT
public:
    OptionTabButton(ui::Icon icon, const QString& title, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ui::Icon icon_;
};

// The options panel's tab bar (a list of page tabs for assistive technology): one button per card, its symbol over its title, the chosen one
// white on the accent colour. Never disabled: the cards can be looked at during a recording.
class OptionTabBar : public QWidget {
    Q_OBJECT
public:
    explicit OptionTabBar(QWidget* parent = nullptr);

    OptionTab current() const { return current_; }
    void setCurrent(OptionTab tab);
    QAbstractButton* button(OptionTab tab) const { return buttons_[int(tab)]; }

signals:
    void currentChanged(OptionTab tab);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<QAbstractButton*> buttons_;
    OptionTab current_ = OptionTab::area;
};

} // namespace bastovin::setup
