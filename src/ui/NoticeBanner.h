#pragma once

#include "model/Notice.h"
#include "ui/BannerFrame.h"

#include <functional>

class QAbstractButton;
class QLabel;

namespace bastovin::ui {

class SymbolView;
class ToneLabel;

// The banner of the recorder's notice: the kind's symbol and colour, the title, the message,
// and a close button. With a file and a reveal action it also offers "Show in Folder" and
// "Play". The banner changes nothing itself: its buttons call the actions given.
class NoticeBanner : public BannerFrame {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> dismiss;
        // Without it, a notice about a file shows no file buttons.
        std::function<void(const QString& path)> reveal;
        // Without it, "Play" opens the file in its default application.
        std::function<void(const QString& path)> play;
    };

    explicit NoticeBanner(Actions actions, QWidget* parent = nullptr);

    void setNotice(const Notice& notice);
    const Notice& notice() const { return notice_; }

    QAbstractButton* dismissButton() const { return dismiss_; }
    QAbstractButton* showInFolderButton() const { return showInFolder_; }
    QAbstractButton* playButton() const { return play_; }
    bool showsFileButtons() const;

private:
    void onPlay();

    Actions actions_;
    Notice notice_;
    SymbolView* symbol_;
    QLabel* title_;
    ToneLabel* message_;
    QWidget* fileRow_;
    QAbstractButton* showInFolder_;
    QAbstractButton* play_;
    QAbstractButton* dismiss_;
};

} // namespace bastovin::ui
