#pragma once

#include "ui/ToneLabel.h"

namespace bastovin::ui {

// A word-wrapped label of at most `lines` lines: a longer text ends in an ellipsis on the last
// one, and the whole text is its tooltip and what assistive technology reads.
class ClampedLabel : public ToneLabel {
    Q_OBJECT
public:
    ClampedLabel(int lines, Tone tone, const QFont& font, QWidget* parent = nullptr);

    void setFullText(const QString& text);
    const QString& fullText() const { return full_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void clamp();

    int lines_;
    QString full_;
};

} // namespace bastovin::ui
