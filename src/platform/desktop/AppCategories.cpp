/*
 * Looks up an application's desktop file and hands its categories, with the id, to the classifier,
 * then remembers the answer.
 */
#include "platform/desktop/AppCategories.h"

#include "platform/desktop/DesktopEntries.h"

namespace bastovin {

AppCategory classifyApplication(const QString& applicationId, const DesktopEntries& entries)
{
    // Without a desktop file the category rests on the id alone.
    const DesktopEntry* entry = entries.find(applicationId);
    return classifyAppCategory(applicationId, entry ? entry->categories : QStringList());
}

AppCategory cachedAppCategory(const QString& applicationId)
{
    static AppCategoryMemo memo(
        [](const QString& id) { return classifyApplication(id, DesktopEntries::system()); });
    return memo.cached(applicationId);
}

} // namespace bastovin
