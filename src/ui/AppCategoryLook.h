#pragma once

#include "model/AppCategory.h"
#include "ui/Icon.h"

#include <QString>

namespace bastovin::ui {

// How a category is shown: its title and its symbol.
struct AppCategoryLook {
    QString title;
    Icon icon;
};

AppCategoryLook lookOf(AppCategory category);

} // namespace bastovin::ui
