#pragma once

#include "ui/Icon.h"
#include "ui/Theme.h"

#include <QString>
#include <QWidget>

class QVBoxLayout;

namespace bastovin::ui {
class ToneLabel;
class SymbolView;
} // namespace bastovin::ui

namespace bastovin::shell {

// A titled group of the Settings page: its heading above a card that holds the rows, each
// row a line of its own with a quiet rule between them.
class SettingsSection : public QWidget {
    Q_OBJECT
public:
    SettingsSection(const QString& title, QWidget* parent = nullptr);
    // Adds a row to the card; a hidden row takes no room and no rule.
    QWidget* addRow(QWidget* row);
    // A row of a name on the left and `control` on the right.
    QWidget* addLabeledRow(const QString& name, QWidget* control);

private:
    QVBoxLayout* rows_;
};

// A symbol beside a wrapping text in one tone: the hot-key problem, the hard-reload note, the
// folder warning.
class SymbolNote : public QWidget {
    Q_OBJECT
public:
    SymbolNote(ui::Icon icon, ui::Tone tone, const QString& text = {}, QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const;

private:
    ui::ToneLabel* label_;
};

} // namespace bastovin::shell
