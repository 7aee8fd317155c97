#pragma once

#include "platform/browser/BrowserTexts.h"

#include <QString>
#include <exception>
#include <string>

namespace bastovin::browser {

// The error of every browser-tab operation. Its description is the text the user sees.
class TabError : public std::exception {
public:
    enum class Kind {
        failed, // the browser answered with an error, or did not answer in time
        notAuthorized, // the browser runs but does not let the program talk to it
        notRunning, // no browser of that application is running
    };

    static TabError failed(const QString& message) { return TabError(Kind::failed, message); }
    static TabError notAuthorized(BrowserNaming naming)
    {
        return TabError(Kind::notAuthorized, browserText(BrowserText::NotAuthorized, naming));
    }
    static TabError notRunning(BrowserNaming naming)
    {
        return TabError(Kind::notRunning, browserText(BrowserText::NotRunning, naming));
    }

    Kind kind() const { return kind_; }
    const QString& description() const { return description_; }
    const char* what() const noexcept override { return what_.c_str(); }

private:
    TabError(Kind kind, const QString& description)
        : kind_(kind)
        , description_(description)
        , what_(description.toStdString())
    {
    }

    Kind kind_;
    QString description_;
    std::string what_;
};

} // namespace bastovin::browser
