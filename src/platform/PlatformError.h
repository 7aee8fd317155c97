#pragma once

#include <QString>
#include <exception>
#include <string>

namespace bastovin {

// An error of a platform layer: a domain, a code that callers may test, and the text shown to
// the user.
class PlatformError : public std::exception {
public:
    // Window capture is not possible in this session (no X display, no Composite). Callers treat
    // it as "capture declined" and show the screen-capture permission banner.
    static constexpr int kCaptureDeclined = -3801;

    PlatformError(QString domain, int code, QString message)
        : domain_(std::move(domain))
        , code_(code)
        , message_(std::move(message))
        , what_(message_.toStdString())
    {
    }

    const QString& domain() const { return domain_; }
    int code() const { return code_; }
    const QString& message() const { return message_; }
    const char* what() const noexcept override { return what_.c_str(); }

private:
    QString domain_;
    int code_;
    QString message_;
    std::string what_;
};

} // namespace bastovin
