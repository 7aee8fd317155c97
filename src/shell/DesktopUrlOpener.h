#pragma once

#include "workflow/SettingsLinks.h"

namespace bastovin::shell {

// The desktop's URL handlers and programs, and the help for a privacy link shown in a message
// box of ours.
class DesktopUrlOpener final : public IUrlOpener {
public:
    void openUrl(const QUrl& url) override;
    QString findProgram(const QString& name) override;
    bool startProgram(const QString& path, const QStringList& arguments) override;
    void showHelp(const QString& title, const QString& text) override;
};

} // namespace bastovin::shell
