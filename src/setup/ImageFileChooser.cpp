/*
 * Asks for an image file and turns the dialog's answer into an optional path.
 */
#include "setup/ImageFileChooser.h"

#include "setup/RecordStepTexts.h"

#include <QFileDialog>

namespace bastovin::setup {

std::optional<QString> ImageFileChooser::chooseImage(
    const QString& message, const std::optional<QString>& startFolder)
{
    const QString path = QFileDialog::getOpenFileName(
        parent_, message, startFolder.value_or(QString()), recordtexts::imageFiles);
    // A cancelled dialog returns an empty path.
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

} // namespace bastovin::setup
