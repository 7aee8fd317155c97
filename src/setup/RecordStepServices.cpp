/*
 * Fills the two crop callbacks of the services; the editor services are captured by value, so the
 * callback keeps its own copy.
 */
#include "setup/RecordStepServices.h"

#include "setup/AreaSelector.h"
#include "setup/SelectorPanel.h"


namespace bastovin::setup {

void RecordStepServices::useCropTools(AreaSelector& selector, CropEditorServices editor)
{
    selectArea = areaSelection(selector);
    openCropEditor = [editor](const CaptureWindow& window, const QImage& picture, QWidget* over) {
        CropEditorSheet::present(window, picture, editor, over);
    };
}

} // namespace bastovin::setup
