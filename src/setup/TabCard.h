#pragma once

#include "ui/CardButton.h"
#include "ui/FittedPicture.h"
#include "platform/browser/Tab.h"

#include <QImage>

namespace bastovin::ui {
class SpinnerTicks;
}

namespace bastovin::setup {

// One tab of the chosen browser window, as a card: its preview (or a globe and the site while
// there is none), its title and site; "Showing now" on the window's active tab, and a dimmed
// spinner over the tab being switched to. The help text is the tab's address.
class TabCard : public ui::CardButton {
    Q_OBJECT
public:
    using Tab = browser::Tab;

    explicit TabCard(QWidget* parent = nullptr);

    void setTab(const Tab& tab);
    const Tab& tab() const { return tab_; }
    // The preview; a null image while there is none.
    void setThumbnail(const QImage& thumbnail);
    bool hasThumbnail() const { return !thumbnail_.isNull(); }
    // This tab is being switched to.
    void setBusy(bool busy);
    bool isBusy() const { return busy_; }
    bool showsBadge() const { return tab_.isActive; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintContent(QPainter& painter, const QRectF& card) override;
    void changeEvent(QEvent* event) override;

private:
    void paintPicture(QPainter& painter, const QRectF& area);

    Tab tab_;
    ui::FittedPicture thumbnail_;
    bool busy_ = false;
    ui::SpinnerTicks* ticks_;
};

} // namespace bastovin::setup
