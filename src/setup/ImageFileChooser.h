#pragma once

#include "model/BackgroundImageStore.h"

#include <QPointer>
#include <QWidget>

namespace bastovin::setup {

// Asks for a picture with Qt's own file dialog, image files only, over `parent`.
class ImageFileChooser final : public ImageChooser {
public:
    explicit ImageFileChooser(QWidget* parent = nullptr)
        : parent_(parent)
    {
    }
    std::optional<QString> chooseImage(const QString& message, const std::optional<QString>& startFolder) override;

private:
    QPointer<QWidget> parent_;
};

} // namespace bastovin::setup
