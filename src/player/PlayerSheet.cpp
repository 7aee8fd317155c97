/*
 * Builds the player sheet from a header, a stage for the picture and an editor panel, all tied to
 * one model and one player. Buttons and the timeline send requests to the model, the player or the
 * Environment's callbacks; the model's signals come back to update the info line, the problem
 * panel and the editor. The first show starts loading the recording, each show that the program
 * causes tells the model it appears, and hiding or destroying the sheet tells it that it
 * disappears.
 */
#include "player/PlayerSheet.h"

#include "platform/desktop/ClipboardFiles.h"
#include "player/ExportBar.h"
#include "player/MediaVideoPlayer.h"
#include "player/PlayerTexts.h"
#include "player/PlayerTransportBar.h"
#include "player/TrimControls.h"
#include "player/TrimTimeline.h"
#include "player/VideoSurface.h"
#include "ui/Fonts.h"
#include "ui/Icons.h"
#include "ui/Motion.h"
#include "ui/Reveal.h"
#include "ui/SymbolView.h"
#include "ui/Theme.h"
#include "ui/ToneLabel.h"
#include "workflow/Detach.h"

#include <QDesktopServices>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QShowEvent>
#include <QStyleOptionButton>
#include <QUrl>
#include <QVBoxLayout>

namespace bastovin {

namespace t = playerTexts;

namespace {

QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(1);
    line->setStyleSheet(QString());
    // A plain frame is drawn in its foreground role, so the line takes the palette's Mid colour
    // and follows a change of theme.
    line->setForegroundRole(QPalette::Mid);
    return line;
}

QPushButton* headerButton(ui::Icon icon, const char16_t* text, const QString& objectName, QWidget* parent)
{
    auto* b = new QPushButton(ui::icons::icon(icon), QString::fromUtf16(text), parent);
    b->setObjectName(objectName);
    b->setAccessibleName(QString::fromUtf16(text));
    // In a dialog push buttons are auto-default unless told otherwise, and such a button takes
    // Return for itself. Turned off, the key travels on to the sheet's keyPressEvent.
    b->setAutoDefault(false);
    return b;
}

// The accent face of a window's main action, which the style gives its default button, on a
// button that is not the default: a default button would take every Return in the dialog.
class AccentButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void initStyleOption(QStyleOptionButton* option) const override
    {
        QPushButton::initStyleOption(option);
        option->features |= QStyleOptionButton::DefaultButton;
    }
};

// How the editor comes and goes when Edit is toggled.
constexpr ui::Spring kEditorSpring { 0.25, 1.0 };

// After this openExternally, copyFile and makePlayer are set, and the sheet calls them without a
// test. reveal gets no default, which is why its button tests it before the call.
PlayerSheet::Environment completed(PlayerSheet::Environment environment)
{
    if (!environment.openExternally)
        environment.openExternally = [](const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
    if (!environment.copyFile)
        environment.copyFile = &copyFileToClipboard;
    if (!environment.makePlayer)
        environment.makePlayer = [](QObject* parent) -> VideoPlayer* { return new MediaVideoPlayer(parent); };
    return environment;
}

} // namespace

// The player comes from the completed environment and the model is given the player, so these
// three members have to be initialised in this order.
PlayerSheet::PlayerSheet(const QString& path, Environment environment, QWidget* parent)
    : QWidget(parent)
    , environment_(completed(std::move(environment)))
    , player_(environment_.makePlayer(this))
    , model_(new PlayerSheetModel(path, player_, environment_.model, this))
{
    setObjectName(QStringLiteral("player.sheet"));
    // The window that holds the sheet is named after the recording.
    setWindowTitle(model_->title());
    setMinimumSize(kMinimumSize);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeHeader());
    column->addWidget(divider(this));

    auto* stage = new QWidget(this);
    stage->setObjectName(QStringLiteral("player.stage"));
    auto* stageColumn = new QVBoxLayout(stage);
    stageColumn->setContentsMargins(0, 0, 0, 0);
    stageColumn->setSpacing(0);
    QWidget* view = player_->view();
    // The stage takes the view over. MediaVideoPlayer makes its view without a parent and deletes
    // it itself only while it still has none, so from here on the widget tree owns it.
    view->setParent(stage);
    view->setMinimumHeight(280);
    stageColumn->addWidget(view, 1);
    QWidget* problem = makeProblem(stage);
    // Picture and problem panel have the same stretch and minimum height, and only one of them is
    // meant to show at a time, so swapping them leaves the transport bar in its place.
    stageColumn->addWidget(problem, 1);
    // A player supplied through the Environment may have a view that is no VideoSurface; the cast
    // then passes null.
    auto* transport = new PlayerTransportBar(*player_, qobject_cast<VideoSurface*>(view), stage);
    stageColumn->addWidget(transport);
    column->addWidget(stage, 1);
    // Works in both directions: an error puts the panel in the picture's place and disables the
    // transport bar, and an error that becomes empty again undoes all of it.
    connect(model_, &PlayerSheetModel::playbackErrorChanged, this, [this, view, problem, transport] {
        const bool failed = !model_->playbackError().isEmpty();
        // Found by object name, so the name has to stay the one makeProblem gives; otherwise
        // findChild returns null.
        problem->findChild<QLabel*>(QStringLiteral("player.problem.detail"))->setText(model_->playbackError());
        view->setVisible(!failed);
        problem->setVisible(failed);
        transport->setEnabled(!failed);
    });

    // The header's handler for showEditorChanged uses editor_, so the model must not change that
    // setting before this line has run.
    editor_ = makeEditor();
    column->addWidget(editor_);
}

PlayerSheet::~PlayerSheet()
{
    // A sheet destroyed while still shown does not reach its own hideEvent, because that override
    // is gone by the time the base class hides the widget. The model is a child and still alive
    // here. After an ordinary hide this is a second call, so disappear() has to bear being
    // repeated.
    model_->disappear();
}

QWidget* PlayerSheet::makeHeader()
{
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("player.header"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(10);
    auto* symbol = new ui::SymbolView(ui::Icon::film, 20, ui::Tone::accent, header);
    symbol->setObjectName(QStringLiteral("player.symbol"));
    row->addWidget(symbol);

    auto* titles = new QVBoxLayout();
    titles->setSpacing(1);
    auto* title = new QLabel(model_->title(), header);
    title->setObjectName(QStringLiteral("player.title"));
    // A recording's name may contain something that looks like markup; plain text shows it
    // literally.
    title->setTextFormat(Qt::PlainText);
    title->setFont(ui::fonts::headline());
    title->setTextInteractionFlags(Qt::TextSelectableByMouse);
    titles->addWidget(title);
    auto* info = new ui::ToneLabel(QString(), ui::Tone::secondary, ui::fonts::caption(), header);
    info->setObjectName(QStringLiteral("player.info"));
    // Hidden while it has no text, so that it takes no room under the title.
    info->hide();
    titles->addWidget(info);
    row->addLayout(titles);
    row->addStretch(1);
    connect(model_, &PlayerSheetModel::infoChanged, info, [this, info] {
        info->setText(model_->info());
        info->setVisible(!model_->info().isEmpty());
    });

    editButton_ = headerButton(ui::Icon::scissors, t::edit, QStringLiteral("player.edit"), header);
    editButton_->setCheckable(true);
    editButton_->setChecked(model_->showEditor());
    // Connected after the initial setChecked, so the starting state is not sent back to the model.
    // Later the two follow each other: a toggle changes the model, whose signal checks the button,
    // and setChecked with an unchanged state emits nothing, which ends the round.
    connect(editButton_, &QPushButton::toggled, model_, &PlayerSheetModel::setShowEditor);
    connect(model_, &PlayerSheetModel::showEditorChanged, this, [this] {
        editButton_->setChecked(model_->showEditor());
        tintEditButton();
        ui::reveal::setShown(editor_, model_->showEditor(), kEditorSpring);
    });
    tintEditButton();
    row->addWidget(editButton_);

    // Read once and copied into each handler, so the three actions stay with the same recording.
    const QString path = model_->path();
    auto* reveal = headerButton(ui::Icon::folder, t::reveal, QStringLiteral("player.reveal"), header);
    connect(reveal, &QPushButton::clicked, this, [this, path] {
        if (environment_.reveal)
            environment_.reveal(path);
    });
    row->addWidget(reveal);
    auto* open = headerButton(ui::Icon::arrowUpForwardApp, t::openExternally, QStringLiteral("player.open"), header);
    connect(open, &QPushButton::clicked, this, [this, path] { environment_.openExternally(path); });
    row->addWidget(open);
    auto* copy = headerButton(ui::Icon::squareAndArrowUp, t::copyFile, QStringLiteral("player.copy"), header);
    connect(copy, &QPushButton::clicked, this, [this, path] { environment_.copyFile(path); });
    row->addWidget(copy);
    // Set up by hand because headerButton makes an ordinary button with an icon; auto-default has
    // to be turned off here as well.
    auto* done = new AccentButton(QString::fromUtf16(t::done), header);
    done->setObjectName(QStringLiteral("player.done"));
    done->setAccessibleName(QString::fromUtf16(t::done));
    done->setAutoDefault(false);
    // Escape closes the sheet's dialog; Return belongs to the focused control (keyPressEvent).
    connect(done, &QPushButton::clicked, this, [this] { window()->close(); });
    row->addWidget(done);
    return header;
}

QWidget* PlayerSheet::makeProblem(QWidget* stage)
{
    // In the picture's place, on the same black.
    auto* problem = new QWidget(stage);
    problem->setObjectName(QStringLiteral("player.problem"));
    problem->setMinimumHeight(280);
    // A plain child widget does not fill its background by default, and the black palette would
    // not show.
    problem->setAutoFillBackground(true);
    QPalette black = problem->palette();
    black.setColor(QPalette::Window, Qt::black);
    problem->setPalette(black);
    auto* column = new QVBoxLayout(problem);
    column->setSpacing(6);
    // The equal stretches here and at the end keep the symbol and the texts in the middle of the
    // panel.
    column->addStretch(1);
    column->addWidget(new ui::SymbolView(ui::Icon::exclamationmarkTriangleFill, 28, ui::Tone::yellow, problem), 0,
        Qt::AlignHCenter);
    auto* headline = new ui::ToneLabel(QString::fromUtf16(t::cannotPlay), ui::Tone::white, ui::fonts::headline(), problem);
    headline->setObjectName(QStringLiteral("player.problem.title"));
    headline->setAlignment(Qt::AlignHCenter);
    column->addWidget(headline);
    auto* detail = new ui::ToneLabel(QString(), ui::Tone::white, ui::fonts::callout(), problem);
    detail->setObjectName(QStringLiteral("player.problem.detail"));
    // The message is shown literally, even where it contains angle brackets.
    detail->setTextFormat(Qt::PlainText);
    detail->setAlignment(Qt::AlignHCenter);
    detail->setWordWrap(true);
    column->addWidget(detail);
    column->addStretch(1);
    problem->hide();
    return problem;
}

QWidget* PlayerSheet::makeEditor()
{
    auto* editor = new QWidget(this);
    editor->setObjectName(QStringLiteral("player.editor"));
    // Two layouts are nested so that the divider can run the full width: the outer one has no
    // margins, the inner one keeps 14 pixels around the controls.
    auto* outer = new QVBoxLayout(editor);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(divider(editor));
    auto* panel = new QVBoxLayout();
    panel->setContentsMargins(14, 14, 14, 14);
    panel->setSpacing(10);
    auto* timeline = new TrimTimeline(*model_, editor);
    // A seek from the timeline goes straight to the player and not through the model.
    connect(timeline, &TrimTimeline::seekRequested, player_, &VideoPlayer::seek);
    panel->addWidget(timeline);
    panel->addWidget(new TrimControls(*model_, editor));
    panel->addWidget(new ExportBar(*model_, { environment_.reveal, environment_.play }, editor));
    outer->addLayout(panel);
    return editor;
}

void PlayerSheet::tintEditButton()
{
    // The accent on the label and the symbol says the editor is on; only that role is set, so
    // the face still follows the light or dark palette.
    if (model_->showEditor()) {
        // Worked out from the sheet's current palette, so it has to be computed again when that
        // changes; changeEvent does so.
        const QColor accent = ui::theme::accent(palette());
        QPalette tint;
        tint.setColor(QPalette::ButtonText, accent);
        editButton_->setPalette(tint);
        editButton_->setIcon(ui::icons::icon(ui::Icon::scissors, accent));
    } else {
        // An empty palette sets no role, so the button inherits its colours again and the tint is
        // gone.
        editButton_->setPalette(QPalette());
        editButton_->setIcon(ui::icons::icon(ui::Icon::scissors));
    }
}

void PlayerSheet::changeEvent(QEvent* event)
{
    // The button holds a fixed accent colour that would otherwise stay that of the old palette.
    // The null test covers an event that comes before makeHeader has made the button. Tinting
    // changes the button's palette and not the sheet's, so it does not lead back here.
    if (event->type() == QEvent::PaletteChange && editButton_)
        tintEditButton();
    QWidget::changeEvent(event);
}

void PlayerSheet::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A spontaneous show comes from the window system, for example when a minimised window is
    // restored. The program never hid the sheet then, so the model is not told.
    if (event->spontaneous())
        return;
    if (!loaded_) {
        // Set before loading starts, so hiding and showing the sheet again cannot begin a second
        // load.
        loaded_ = true;
        detach(model_->loadMedia());
    }
    model_->appear();
}

void PlayerSheet::keyPressEvent(QKeyEvent* event)
{
    // Return or Enter that no control took (the sheet's buttons take neither): the focused
    // button is pressed, and the dialog's own handling, which would press a default button and
    // so close the sheet and cancel its export, never sees the key.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Accepted before a button is looked for, so that the key stops here even when the focus
        // is on something else or on a disabled button.
        event->accept();
        auto* button = qobject_cast<QPushButton*>(focusWidget());
        if (button && button->isEnabled() && isAncestorOf(button)) {
            if (button->menu())
                button->showMenu();
            else
                button->click();
        }
        return;
    }
    QWidget::keyPressEvent(event);
}

void PlayerSheet::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // The counterpart of showEvent: minimising the window does not count as leaving. After a hide
    // by the program the next show calls appear() again but does not reload.
    if (event->spontaneous())
        return;
    model_->disappear();
}

} // namespace bastovin
