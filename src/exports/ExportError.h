#pragma once

#include "exports/ExportTexts.h"
#include "platform/media/MediaPtr.h"

#include <QString>
#include <exception>
#include <string>

namespace bastovin {

// How an export failed, with the text to show.
class ExportError : public std::exception {
public:
    enum class Kind { Failed, Unavailable };

    // The text is shown as it is; an empty one reads "Export failed.".
    static ExportError failed(const QString& text)
    {
        return ExportError(Kind::Failed, text.isEmpty() ? QString::fromUtf16(exportTexts::failed) : text);
    }
    static ExportError unavailable()
    {
        return ExportError(Kind::Unavailable, QString::fromUtf16(exportTexts::unavailable));
    }

    Kind kind() const { return kind_; }
    const QString& text() const { return text_; }
    const char* what() const noexcept override { return what_.c_str(); }

private:
    ExportError(Kind kind, QString text)
        : kind_(kind)
        , text_(std::move(text))
        , what_(text_.toStdString())
    {
    }

    Kind kind_;
    QString text_;
    std::string what_;
};

// What an export that was asked to stop ends with: not an ExportError, nothing to show.
using ExportCancelled = media::Cancelled;

} // namespace bastovin
