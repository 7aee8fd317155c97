#pragma once

#include <QImage>
#include <QString>
#include <functional>
#include <optional>

namespace bastovin {

class SettingsStore;

// Asks the user for a picture file (a file dialog in the program, a fixed answer in tests).
class ImageChooser {
public:
    virtual ~ImageChooser() = default;
    // Image files only, one file; no value when the user cancels.
    virtual std::optional<QString> chooseImage(
        const QString& message, const std::optional<QString>& startFolder)
        = 0;
};

// The one background picture of the frame style: "background.jpg" in the program's data
// folder, a JPEG whose longer side is at most 3840 pixels. "styleImageVersion" counts its
// replacements, so styles loaded afterwards see that the picture changed.
class BackgroundImageStore {
public:
    static constexpr int maxSide = 3840;
    static constexpr const char* chooseMessage = "Choose a background image";

    BackgroundImageStore(SettingsStore& store, QString folder = standardFolder());

    // $XDG_DATA_HOME/Bastovin, or the temporary folder when there is no data folder.
    static QString standardFolder();
    // The picture's path; its folder is made when missing.
    QString fileURL() const;

    // The stored picture, or a null image. Reads only the file, so any thread may call it.
    QImage loadImage() const;
    // The picture for this version: the one held when it was asked for the same version,
    // else read again and held. The process holds one picture at a time, for every store of
    // the same folder. Without a stored picture the result is null and what is held stays.
    QImage cachedImage(int version);

    // Stores an upright copy of the picture, at most 3840 pixels on its longer side, as a
    // JPEG at quality 90, replacing the old file in one step; then raises the version by one.
    // False when the file is not a picture or could not be written; the old picture and the
    // version then stay as they were.
    bool importImage(const QString& path);
    // Asks for a picture and imports it; false on cancel.
    bool chooseImage(ImageChooser& chooser, const std::optional<QString>& startFolder = std::nullopt);
    // Imports the desktop's wallpaper; when that fails, asks for a picture in the wallpaper's
    // folder, and without a wallpaper, asks for one anywhere.
    bool useDesktopPicture(const std::optional<QString>& desktopPicture, ImageChooser& chooser);

private:
    SettingsStore& store_;
    QString folder_;
};

} // namespace bastovin
