#pragma once

#include "ui/Icon.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>

class QButtonGroup;

namespace bastovin::setup {

// The cards of the options panel, in the tab bar's order.
enum class OptionTab { area, frame, capture, camera };

// The options panel's tab bar: one button per card, its symbol over its title, the chosen one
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
