/*
 * Passes the path straight on to the platform's clipboard function.
 */
#include "workflow/DesktopClipboard.h"

#include "platform/desktop/ClipboardFiles.h"

namespace bastovin {

void DesktopClipboard::copyFile(const QString& path)
{
    copyFileToClipboard(path);
}

} // namespace bastovin
