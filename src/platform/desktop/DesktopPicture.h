#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>

namespace bastovin {

// The desktop's wallpaper file, where the running desktop (XDG_CURRENT_DESKTOP) keeps it:
// GNOME and its relatives through their settings program, KDE Plasma in its desktop's applet
// settings, Xfce through xfconf (its query program, else its settings file). No value on other
// desktops, or when what the desktop names is not an existing image file. Nothing here waits
// on the caller's thread.
QCoro::Task<std::optional<QString>> desktopPicturePath();

namespace desktop_picture {

// The pictures Plasma's desktop settings name, in file order, as written (URL or path).
QStringList plasmaPictures(const QByteArray& appletSettings);
// The pictures xfconf's desktop channel names for the first workspace of each monitor of the
// first screen, from its settings file or from the query program's property listing.
QStringList xfcePicturesFromSettings(const QByteArray& channelXml);
QStringList xfcePicturesFromListing(const QByteArray& listing);
// The local file a setting names (a file: URL, decoded, or an absolute path) when it is an
// existing regular file holding an image.
std::optional<QString> pictureFile(const QString& setting);

} // namespace desktop_picture

} // namespace bastovin
