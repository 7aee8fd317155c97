#pragma once

#include "setup/RecordStepServices.h"

#include <QWidget>

namespace bastovin::setup {

class OptionsPanel;
class PreviewCard;

// The record step, the last page of the recording page: the preview card on the left, the
// options panel (390 px, on the bar material) on the right.
class RecordStepView : public QWidget {
    Q_OBJECT
public:
    explicit RecordStepView(RecordStepServices services, QWidget* parent = nullptr);

    PreviewCard* previewCard() const { return preview_; }
    OptionsPanel* optionsPanel() const { return options_; }

private:
    PreviewCard* preview_;
    OptionsPanel* options_;
};

} // namespace bastovin::setup
