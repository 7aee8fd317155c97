#pragma once

#include "ui/Theme.h"

#include <QLabel>

namespace bastovin::ui {

// A label whose text is in a tone of the palette (secondary hints, accent headings), kept
// right when the scheme changes. Its text is plain (window titles, application names and page
// texts show as they stand); a label of markup the program writes sets Qt::RichText itself.
class ToneLabel : public QLabel {
    Q_OBJECT
public:
    ToneLabel(const QString& text, Tone tone, const QFont& font, QWidget* parent = nullptr);

    void setTone(Tone tone);
    Tone tone() const { return tone_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyTone();

    Tone tone_;
    bool applying_ = false;
};

} // namespace bastovin::ui
