#pragma once

#include "ui/ToneLabel.h"

namespace bastovin::setup {

// A one-line label in a tone of the palette that shortens its text with "…" to the width it is given, keeping the whole
// text for assistive technology and as its tool tip.
class ElidedLabel : public ui::ToneLabel {
    Q_OBJECT
public:
    ElidedLabel(ui::Tone tone, const QFont& font, QWidget* parent = nullptr);
    void setFullText(const QString& text);
    QString fullText() const { return full_; }
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void elide();

    QString full_;
};

} // namespace bastovin::setup
