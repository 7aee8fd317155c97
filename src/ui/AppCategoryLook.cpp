/*
 * Maps each application category to the title and symbol it is shown with, in a single switch.
 */
#include "ui/AppCategoryLook.h"

#include "ui/KitTexts.h"

namespace bastovin::ui {

AppCategoryLook lookOf(AppCategory category)
{
    switch (category) {
    case AppCategory::all:
        return { texts::categoryAll, Icon::squareGrid2x2 };
    case AppCategory::browsers:
        return { texts::categoryBrowsers, Icon::globe };
    case AppCategory::media:
        return { texts::categoryMedia, Icon::playRectangleFill };
    case AppCategory::meetings:
        return { texts::categoryMeetings, Icon::videoFill };
    case AppCategory::developer:
        return { texts::categoryDeveloper, Icon::hammerFill };
    case AppCategory::productivity:
        return { texts::categoryProductivity, Icon::briefcaseFill };
    case AppCategory::creative:
        return { texts::categoryCreative, Icon::paintpaletteFill };
    // Leaves the switch for the return below, which also serves a value outside the enum. Having
    // no default lets compilers warn about a category left out.
    case AppCategory::other:
        break;
    }
    return { texts::categoryOther, Icon::macwindow };
}

} // namespace bastovin::ui
