/*
 * Builds a row with a menu button and a stack of status pages, and keeps both in step with the
 * player sheet's model. The constructor makes the widgets once and connects the model's signals;
 * after that a new source height rebuilds the menu, and the other connected signals run one
 * refresh that reads the whole state again. Choosing a menu entry or pressing Cancel goes to the
 * model, whose signals then bring the change back here. The bar stores no export state itself.
 */
#include "library/ExportBar.h"

#include "library/ExportChoices.h"
#include "library/PlayerSheetModel.h"
#include "library/PlayerTexts.h"
#include "ui/ClampedLabel.h"
#include "ui/Fonts.h"
#include "ui/Icons.h"
#include "ui/KitAccessibility.h"
#include "ui/SymbolView.h"
#include "ui/ToneLabel.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>

namespace bastovin {

namespace t = playerTexts;

namespace {

// Used as indices into the status stack, so the order must match the order in which the
// constructor adds the pages.
enum Page { Working, Saved, Failed, Note };

// Auto-default is turned off because in a dialog a focused auto-default button becomes the one
// that Return presses.
QPushButton* smallButton(const char16_t* text, const QString& objectName, QWidget* parent)
{
    auto* b = new QPushButton(QString::fromUtf16(text), parent);
    b->setObjectName(objectName);
    b->setAutoDefault(false);
    b->setAccessibleName(QString::fromUtf16(text));
    return b;
}

// Hands the page's empty row back through `row` for the caller to fill; the layout belongs to the
// returned widget.
QWidget* page(QWidget* parent, QHBoxLayout** row)
{
    auto* widget = new QWidget(parent);
    *row = new QHBoxLayout(widget);
    (*row)->setContentsMargins(0, 0, 0, 0);
    (*row)->setSpacing(8);
    return widget;
}

// Share leaves the switch for the final return, which also gives a title for a value outside the
// enum.
const char16_t* sectionTitle(ExportSection section)
{
    switch (section) {
    case ExportSection::Trim:
        return t::sectionTrim;
    case ExportSection::Resolution:
        return t::sectionResolution;
    case ExportSection::Share:
        break;
    }
    return t::sectionShare;
}

} // namespace

ExportBar::ExportBar(PlayerSheetModel& model, Actions actions, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , actions_(std::move(actions))
{
    setObjectName(QStringLiteral("export.bar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);

    // A push button with a menu: the same face as the sheet's other buttons, the menu's arrow
    // beside the text.
    exportButton_ = smallButton(t::exportSelection, QStringLiteral("export.menu"), this);
    exportButton_->setIcon(ui::icons::icon(ui::Icon::squareAndArrowDownOnSquare));
    menu_ = new QMenu(exportButton_);
    menu_->setObjectName(QStringLiteral("export.choices"));
    menu_->setAccessibleName(QString::fromUtf16(t::exportSelection));
    exportButton_->setMenu(menu_);
    ui::accessibility::menuGiven(exportButton_);
    row->addWidget(exportButton_);

    status_ = new QStackedWidget(this);
    status_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    // Reused for all the pages: each call of page() points it at the new page's row, so a page has
    // to be filled before the next one is made.
    QHBoxLayout* line = nullptr;
    QWidget* working = page(status_, &line);
    progress_ = new QProgressBar(working);
    progress_->setObjectName(QStringLiteral("export.progress"));
    progress_->setAccessibleName(QString::fromUtf16(t::exportProgress));
    // Thousandths of the whole; refresh scales the model's fraction to match.
    progress_->setRange(0, 1000);
    progress_->setTextVisible(false);
    progress_->setFixedWidth(160);
    line->addWidget(progress_);
    workLabel_ = new ui::ToneLabel(QString(), ui::Tone::secondary, ui::fonts::callout(), working);
    workLabel_->setObjectName(QStringLiteral("export.label"));
    line->addWidget(workLabel_);
    auto* cancel = smallButton(t::cancel, QStringLiteral("export.cancel"), working);
    line->addWidget(cancel);
    line->addStretch(1);
    status_->addWidget(working);

    QWidget* saved = page(status_, &line);
    line->addWidget(new ui::SymbolView(ui::Icon::checkmarkCircleFill, 14, ui::Tone::green, saved));
    savedLabel_ = new ui::ToneLabel(QString(), ui::Tone::green, ui::fonts::callout(), saved);
    savedLabel_->setObjectName(QStringLiteral("export.saved"));
    line->addWidget(savedLabel_);
    auto* reveal = smallButton(t::showSaved, QStringLiteral("export.reveal"), saved);
    line->addWidget(reveal);
    // Kept as a member, unlike the button before it, because refresh shows or hides it by the kind
    // of file.
    playButton_ = smallButton(t::playSaved, QStringLiteral("export.play"), saved);
    line->addWidget(playButton_);
    line->addStretch(1);
    status_->addWidget(saved);

    QWidget* failed = page(status_, &line);
    line->addWidget(new ui::SymbolView(ui::Icon::exclamationmarkTriangleFill, 14, ui::Tone::red, failed), 0, Qt::AlignTop);
    // Two lines at most; a longer error ends in an ellipsis and is whole in the tooltip.
    errorLabel_ = new ui::ClampedLabel(2, ui::Tone::red, ui::fonts::callout(), failed);
    errorLabel_->setObjectName(QStringLiteral("export.error"));
    line->addWidget(errorLabel_, 1);
    status_->addWidget(failed);

    QWidget* note = page(status_, &line);
    auto* caption = new ui::ToneLabel(QString::fromUtf16(t::gifCap), ui::Tone::secondary, ui::fonts::caption(), note);
    caption->setObjectName(QStringLiteral("export.note"));
    line->addWidget(caption);
    line->addStretch(1);
    status_->addWidget(note);

    row->addWidget(status_, 1);

    connect(cancel, &QPushButton::clicked, &model_, &PlayerSheetModel::cancelExport);
    // The path is read from the model at the click, not when the page appeared. An action left
    // unset or an empty result makes the click do nothing.
    connect(reveal, &QPushButton::clicked, this, [this] {
        if (actions_.reveal && !model_.result().isEmpty())
            actions_.reveal(model_.result());
    });
    connect(playButton_, &QPushButton::clicked, this, [this] {
        if (actions_.play && !model_.result().isEmpty())
            actions_.play(model_.result());
    });
    // The list compiles only while these signals share one signature. Their order of arrival
    // doesn't matter to the page shown last, since refresh takes nothing from the signal itself.
    for (auto signal : { &PlayerSheetModel::workChanged, &PlayerSheetModel::resultChanged,
             &PlayerSheetModel::errorTextChanged, &PlayerSheetModel::durationChanged,
             &PlayerSheetModel::playbackErrorChanged })
        connect(&model_, signal, this, &ExportBar::refresh);
    connect(&model_, &PlayerSheetModel::sourceHeightChanged, this, &ExportBar::rebuildMenu);
    // Both run once by hand, as no signal reports the state the model already had before the
    // connections were made.
    rebuildMenu();
    refresh();
}

void ExportBar::rebuildMenu()
{
    // Clearing deletes the actions the menu owns and their connections with them, so a rebuild
    // leaves no entry that starts an export twice.
    menu_->clear();
    // Empty at first, so the first choice gets a heading too. A heading is added at each change of
    // section, which relies on the choices of one section being adjacent: Trim, Share, Trim would
    // show the Trim heading twice.
    std::optional<ExportSection> section;
    for (const ExportChoice& choice : exportChoices()) {
        if (choice.section() != section) {
            section = choice.section();
            menu_->addSection(QString::fromUtf16(sectionTitle(*section)));
        }
        QString title = QString::fromUtf16(choice.title);
        // These titles depend on the source's height, which is why the menu is rebuilt when it
        // changes.
        if (choice.kind == ExportKind::Resolution)
            title = resolutionLabel(title, choice.height, model_.sourceHeight());
        QAction* action = menu_->addAction(title);
        // The choice is captured by value because the action outlives the loop's reference.
        connect(action, &QAction::triggered, &model_, [this, choice] { model_.startExport(choice); });
    }
}

void ExportBar::refresh()
{
    // The menu button, focused when an export starts, keeps the keyboard in the bar while it is
    // off (Qt would hand it to the next control, a Cancel or a Done that Return would press),
    // and gets it back when the export ends.
    const bool canExport = model_.canExport();
    // Has to come before the button is disabled, as Qt moves the focus on at that moment. Asking
    // the window for its focus widget also works while the window is inactive, when hasFocus()
    // would be false.
    if (!canExport && window()->focusWidget() == exportButton_)
        setFocus(Qt::OtherFocusReason);
    exportButton_->setEnabled(canExport);
    // Only focus parked on the bar itself goes back; if the user has moved to another control
    // meanwhile, it stays there.
    if (canExport && window()->focusWidget() == this)
        exportButton_->setFocus(Qt::OtherFocusReason);
    // The order decides what wins when several are set: running work hides an earlier result, and
    // a result hides an error text.
    if (const auto& work = model_.work()) {
        // Clamped first, so a fraction outside 0...1 stays within the bar's range: 0.4567 gives
        // 457, and 1.2 gives 1000.
        progress_->setValue(int(std::lround(std::clamp(work->progress, 0.0, 1.0) * 1000)));
        workLabel_->setText(work->label);
        status_->setCurrentIndex(Working);
    } else if (!model_.result().isEmpty()) {
        savedLabel_->setText(QString::fromUtf16(t::saved) + QFileInfo(model_.result()).fileName());
        // Judged by the file's ending in either case, so clip.MP4 can be played while a .gif
        // leaves only the reveal button.
        playButton_->setVisible(model_.result().endsWith(QStringLiteral(".mp4"), Qt::CaseInsensitive));
        status_->setCurrentIndex(Saved);
    } else if (!model_.errorText().isEmpty()) {
        errorLabel_->setFullText(model_.errorText());
        status_->setCurrentIndex(Failed);
    } else {
        status_->setCurrentIndex(Note);
    }
}

} // namespace bastovin
