#pragma once

#include <QWidget>

namespace bastovin::setup {

// A number on a quiet capsule (a section's window count).
class CountBadge : public QWidget {
    Q_OBJECT
public:
    explicit CountBadge(QWidget* parent = nullptr);

    void setCount(qsizetype count);
    QString text() const { return text_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};

} // namespace bastovin::setup
