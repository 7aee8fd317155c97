#pragma once

#include <QString>

namespace bastovin::ui {

// A menu item's text shown as it stands: an ampersand stays an ampersand instead of turning the
// next letter into a shortcut.
inline QString menuText(QString text)
{
    return text.replace(u'&', QStringLiteral("&&"));
}

} // namespace bastovin::ui
