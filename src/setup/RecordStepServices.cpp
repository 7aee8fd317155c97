#include "setup/RecordStepServices.h"

#include "setup/AreaSelector.h"
#include "setup/SelectorPanel.h"

#include <QPointer>

namespace bastovin::setup {

void RecordStepServices::useCropTools(AreaSelector& selector, CropEditorServices editor)
{
    QPointer<AreaSelector> shared(&selector);
    selectArea = [shared](const CaptureWindow& window) -> QCoro::Task<std::optional<RectD>> {
        if (!shared)
            return []() -> QCoro::Task<std::optional<RectD>> { co_return std::nullopt; }();
        return shared->select(window);
    };
    openCropEditor = [editor](const CaptureWindow& window, const QImage& picture, QWidget* over) {
        CropEditorSheet::present(window, picture, editor, over);
    };
}

} // namespace bastovin::setup
