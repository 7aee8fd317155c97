/*
 * Draws the newest frame inside the widget and floats a badge over its corner. pictureRect()
 * supplies the geometry to both the painting and the badge, so the two agree. A new image or a new
 * size moves the picture, so both place the badge again, as does setPaused() once the new text has
 * changed the badge's size.
 */
#include "setup/LivePreviewView.h"

#include "setup/RecordStepTexts.h"
#include "ui/Fonts.h"
#include "ui/PulsingDot.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace bastovin::setup {

namespace {

// The badge: a capsule of the thick material behind its dot and text.
class Badge : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(ui::theme::material(palette(), 0.92));
        // Half the height as the radius makes the ends full half circles.
        const qreal r = height() / 2.0;
        p.drawRoundedRect(QRectF(rect()), r, r);
    }
};

} // namespace

LivePreviewView::LivePreviewView(QWidget* parent)
    : QWidget(parent)
    , badge_(new Badge(this))
    , dot_(new ui::PulsingDot(ui::Tone::red, 7, true, badge_))
    , label_(new QLabel(badge_))
{
    setAccessibleName(recordtexts::livePicture);
    auto* row = new QHBoxLayout(badge_);
    row->setContentsMargins(9 - 4, 5 - 4, 9, 5 - 4); // the dot's widget keeps room for its halo
    row->setSpacing(2);
    row->addWidget(dot_);
    row->addWidget(label_);
    label_->setFont(ui::fonts::weighted(ui::fonts::caption2(), QFont::ExtraBold));
    // Gives the badge its first text, tone and size, so it comes after the row is filled.
    setPaused(false);
}

void LivePreviewView::setImage(const QImage& image)
{
    image_ = image;
    placeBadge();
    update();
}

void LivePreviewView::setPaused(bool paused)
{
    paused_ = paused;
    dot_->setTone(paused ? ui::Tone::orange : ui::Tone::red);
    dot_->setAnimating(!paused);
    label_->setText(paused ? recordtexts::pausedBadge : recordtexts::liveBadge);
    // The badge is in no layout of this view, so nothing else fits it to its new text.
    badge_->adjustSize();
    placeBadge();
}

QString LivePreviewView::badgeText() const
{
    return label_->text();
}

QRectF LivePreviewView::pictureRect() const
{
    if (image_.isNull())
        return {};
    // A 1920 × 1080 frame in a 400 × 300 widget becomes 400 × 225, with its top left at (0, 37.5).
    const QSizeF size = QSizeF(image_.size()).scaled(QSizeF(this->size()), Qt::KeepAspectRatio);
    return { QRectF(rect()).center() - QPointF(size.width() / 2, size.height() / 2), size };
}

void LivePreviewView::paintEvent(QPaintEvent*)
{
    const QRectF target = pictureRect();
    if (target.isEmpty())
        return;
    QPainter p(this);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(target, 10, 10);
    p.setClipPath(clip);
    p.drawImage(target, image_);
}

void LivePreviewView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeBadge();
}

void LivePreviewView::placeBadge()
{
    const QRectF picture = pictureRect();
    // Without a picture, the badge keeps to the widget's own corner.
    const QPointF corner = picture.isEmpty() ? QPointF(0, 0) : picture.topLeft();
    badge_->move((corner + QPointF(10, 10)).toPoint());
    badge_->raise();
}

} // namespace bastovin::setup
