#pragma once

#include "setup/AreaFacts.h"
#include "setup/RecordStepServices.h"

#include <QPointer>
#include <QWidget>
#include <array>
#include <qcoro/qcorotask.h>

class QLabel;
class QPushButton;

namespace bastovin::ui {
class DoubleSlider;
class SegmentedPicker;
class Spinner;
class ToneLabel;
} // namespace bastovin::ui

namespace bastovin::setup {

// The Area tab: what part of the window is recorded. The whole window or an area (drawn on
// screen, in the crop editor, or set with four margin sliders), and for a browser the removal
// of its toolbar. Shows the crop in force and edits it only through the crop memory.
class AreaTab : public QWidget {
    Q_OBJECT
public:
    explicit AreaTab(RecordStepServices services, QWidget* parent = nullptr);

    void refresh();
    AreaFacts facts() const;

    // The on-screen selection: nothing without a chosen window or unless idle; a drawn area
    // becomes the crop; the program comes to the front afterwards, also after a cancel.
    static QCoro::Task<> selectAreaOnScreen(RecordStepServices services);

    ui::SegmentedPicker* picker() const { return picker_; }
    QPushButton* selectButton() const { return select_; }
    QPushButton* editorButton() const { return editor_; }
    QPushButton* resetButton() const { return reset_; }
    QWidget* marginsBox() const { return margins_; }
    ui::DoubleSlider* marginSlider(int row) const { return sliders_[std::size_t(row)]; }
    QLabel* marginValue(int row) const { return values_[std::size_t(row)]; }
    QWidget* toolbarSection() const { return toolbar_; }
    QPushButton* toolbarButton() const { return detect_; }
    QLabel* toolbarNote() const { return note_; }
    QWidget* controlsWithHeading() const { return heading_; }

private:
    void choose(int segment, bool wasCustom);

    RecordStepServices services_;
    QWidget* heading_;
    ui::SegmentedPicker* picker_;
    QPushButton* select_;
    QPushButton* editor_;
    QPushButton* reset_;
    QWidget* margins_;
    std::array<ui::DoubleSlider*, 4> sliders_ {};
    std::array<QLabel*, 4> values_ {};
    QWidget* toolbar_;
    QPushButton* detect_;
    ui::Spinner* detecting_;
    QLabel* note_;
    bool shownCustom_ = false; // `custom` as the tab was last drawn
};

} // namespace bastovin::setup
