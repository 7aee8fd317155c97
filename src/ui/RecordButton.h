#pragma once

#include "ui/AnimatedValue.h"

#include <QAbstractButton>
#include <QMargins>

namespace bastovin::ui::focus {
class RingTracker;
}

namespace bastovin::ui {

// The red record button: its text in white on the record gradient in a rounded rectangle,
// with a red glow under it; darker while pressed; at half opacity and without the glow when
// disabled. The widget keeps room for the glow around the button (shadowMargins); the caller
// decides the width, the height follows the text.
class RecordButton : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(qreal pressProgress READ pressProgress)
public:
    explicit RecordButton(const QString& text = QString(), QWidget* parent = nullptr);

    qreal pressProgress() const { return press_->value(); }
    QRectF buttonRect() const;
    static QMargins shadowMargins();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;

private:
    AnimatedValue* press_;
    focus::RingTracker* ring_;
};

} // namespace bastovin::ui
