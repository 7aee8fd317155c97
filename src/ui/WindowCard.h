#pragma once

#include "model/CaptureWindow.h"
#include "ui/CardButton.h"
#include "ui/FittedPicture.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>

namespace bastovin::ui {

class SpinnerTicks;

// One window of the window picker, as a card: its picture (or a spinner while the picture is
// coming, or the application's icon when the window is not on screen), the application's icon
// and the window's title, and a caption with the application and the size. A click is the
// choice; the card never refuses one (a busy recorder ignores it), it is only dimmed.
class WindowCard : public CardButton {
    Q_OBJECT
public:
    // Where a window that is not on screen is.
    enum class Whereabouts { onScreen, otherWorkspace, minimized };

    explicit WindowCard(QWidget* parent = nullptr);

    // The window's title (its application's name when it has none), application and size; an
    // on-screen window shows the spinner until its picture comes, another an icon and where
    // it is ("other workspace" unless told otherwise).
    void setWindow(const CaptureWindow& window);
    quint32 windowId() const { return windowId_; }
    QString displayTitle() const { return title_; }

    void setWhereabouts(Whereabouts whereabouts);
    // The "Full screen" badge, for a window off screen in full-screen state.
    void setFullScreen(bool fullScreen);
    // The picture of the window; a null image while none has come.
    void setThumbnail(const QImage& thumbnail);
    QIcon appIcon() const { return appIcon_; }
    void setAppIcon(const QIcon& icon);
    // A chevron when a tab step follows the choice, else the record glyph.
    void setLeadsToTabs(bool leadsToTabs);

    bool showsSpinner() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintContent(QPainter& painter, const QRectF& card) override;

private:
    struct Layout {
        QRectF preview, picture, rowIcon, title, glyph, caption;
    };
    Layout layoutFor(const QRectF& card) const;
    void paintPreview(QPainter& painter, const QRectF& preview);
    void refreshTexts();

    quint32 windowId_ = 0;
    QString title_;
    QString caption_;
    bool onScreen_ = false;
    Whereabouts whereabouts_ = Whereabouts::otherWorkspace;
    bool fullScreen_ = false;
    bool leadsToTabs_ = false;
    FittedPicture thumbnail_;
    QIcon appIcon_;
    SpinnerTicks* ticks_;
};

} // namespace bastovin::ui
