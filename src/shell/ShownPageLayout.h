#pragma once

#include <QStackedLayout>

namespace bastovin::shell {

// Pages one above the other, measured by the shown page alone. Qt's stacked layout asks every
// page for its sizes, and a page's height for a width lays out all of its wrapped text: with the
// Settings page kept behind, every row added to the Recordings page would lay out the Settings
// texts again. Pages scroll, so the area needs no more than the shown page's sizes.
class ShownPageLayout : public QStackedLayout {
public:
    using QStackedLayout::QStackedLayout;

    // Shows the page, and has the area measured anew for it.
    void showPage(QWidget* page);

    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
};

} // namespace bastovin::shell
