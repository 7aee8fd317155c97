/*
 * Builds the banner once and then refills it: setNotice stores the notice and updates colour,
 * symbol, texts and the visibility of the file row from it. The button handlers read the stored
 * notice at the moment of the click, so they act on the latest one without being connected again.
 */
#include "ui/NoticeBanner.h"

#include "ui/Fonts.h"
#include "ui/KitTexts.h"
#include "ui/SmallButton.h"
#include "ui/SymbolButton.h"
#include "ui/SymbolView.h"
#include "ui/ToneLabel.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QUrl>
#include <QVBoxLayout>

namespace bastovin::ui {

namespace {

struct KindLook {
    Icon icon;
    Tone tone;
};

// Maps a kind to its symbol and tone. Error leaves the switch by break and shares the final return
// with a value outside the enum, so each path returns a look.
KindLook lookOf(Notice::Kind kind)
{
    switch (kind) {
    case Notice::Kind::info:
        return { Icon::infoCircleFill, Tone::accent };
    case Notice::Kind::success:
        return { Icon::checkmarkCircleFill, Tone::green };
    case Notice::Kind::warning:
        return { Icon::exclamationmarkTriangleFill, Tone::orange };
    case Notice::Kind::error:
        break;
    }
    return { Icon::xmarkOctagonFill, Tone::red };
}

} // namespace

// The tone and symbol given here are only placeholders, replaced by the setNotice call at the end
// of the constructor.
NoticeBanner::NoticeBanner(Actions actions, QWidget* parent)
    : BannerFrame(Tone::accent, parent)
    , actions_(std::move(actions))
    , symbol_(new SymbolView(Icon::infoCircleFill, fonts::symbolSize(fonts::title3()), Tone::accent))
    , title_(new QLabel)
    , message_(new ToneLabel(QString(), Tone::secondary, fonts::callout()))
    , fileRow_(new QWidget)
    , showInFolder_(new SmallButton(texts::showInFolder))
    , play_(new SmallButton(texts::play))
    , dismiss_(new SymbolButton(Icon::xmark, fonts::symbolSize(fonts::caption()), Tone::secondary))
{
    setObjectName(QStringLiteral("noticeBanner"));
    showInFolder_->setObjectName(QStringLiteral("notice.showInFolder"));
    play_->setObjectName(QStringLiteral("notice.play"));
    dismiss_->setObjectName(QStringLiteral("notice.dismiss"));
    dismiss_->setAccessibleName(texts::dismiss);
    dismiss_->setToolTip(texts::dismiss);

    title_->setFont(fonts::headline());
    // Plain text keeps a title or message that contains markup from being read as rich text;
    // QLabel would otherwise guess the format.
    title_->setTextFormat(Qt::PlainText);
    title_->setWordWrap(true);
    message_->setTextFormat(Qt::PlainText);
    message_->setWordWrap(true);
    // The cast gives both list entries one type, without which the loop's braced list would not
    // compile.
    for (QLabel* label : { title_, static_cast<QLabel*>(message_) })
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // The two file buttons sit in a widget of their own, so that hiding that one widget hides
    // both.
    auto* fileButtons = new QHBoxLayout(fileRow_);
    fileButtons->setContentsMargins(0, 4, 0, 0);
    fileButtons->setSpacing(8);
    fileButtons->addWidget(showInFolder_);
    fileButtons->addWidget(play_);
    fileButtons->addStretch();

    auto* column = new QVBoxLayout;
    column->setSpacing(3);
    column->addWidget(title_);
    column->addWidget(message_);
    column->addWidget(fileRow_);

    // Top alignment keeps the symbol and the close button level with the title when the texts
    // wrap; the column takes the spare width.
    contentLayout()->addWidget(symbol_, 0, Qt::AlignTop);
    contentLayout()->addLayout(column, 1);
    contentLayout()->addWidget(dismiss_, 0, Qt::AlignTop);

    connect(dismiss_, &QAbstractButton::clicked, this, [this] {
        if (actions_.dismiss)
            actions_.dismiss();
    });
    connect(showInFolder_, &QAbstractButton::clicked, this, [this] {
        // Both the action and the path are tested, since calling an empty std::function throws and
        // reading an empty optional is undefined.
        if (actions_.reveal && notice_.fileURL)
            actions_.reveal(*notice_.fileURL);
    });
    connect(play_, &QAbstractButton::clicked, this, &NoticeBanner::onPlay);

    // Puts the widgets into a consistent state before the first real notice. It comes last because
    // it touches the labels, the symbol and the file row.
    setNotice(Notice {});
}

void NoticeBanner::setNotice(const Notice& notice)
{
    // Stored first, because showsFileButtons below reads the member and not the argument.
    notice_ = notice;
    const KindLook look = lookOf(notice.kind);
    setTone(look.tone);
    symbol_->setIcon(look.icon);
    symbol_->setTone(look.tone);
    title_->setText(notice.title);
    message_->setText(notice.message);
    // A hidden label takes no room in the layout, so a notice with a title alone leaves no gap.
    message_->setVisible(!notice.message.isEmpty());
    fileRow_->setVisible(showsFileButtons());
    setAccessibleName(notice.title);
    setAccessibleDescription(notice.message);
}

bool NoticeBanner::showsFileButtons() const
{
    // Only the reveal action counts here: a play action without it leaves the whole row hidden,
    // the play button included.
    return notice_.fileURL.has_value() && bool(actions_.reveal);
}

void NoticeBanner::onPlay()
{
    if (!notice_.fileURL)
        return;
    // The stored value is a local path, despite the field's name, so it is turned into a file URL
    // before it goes to the desktop.
    if (actions_.play)
        actions_.play(*notice_.fileURL);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(*notice_.fileURL));
}

} // namespace bastovin::ui
