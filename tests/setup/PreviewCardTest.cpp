// The preview card follows the recorder and every setting: which preview it shows, its header,
// the output forecast and the ways back to the other steps.

#include "RecordStepHarness.h"
#include "setup/PreviewCard.h"
#include "workflow/RecorderWindows.h"

#include <QPushButton>
#include <gtest/gtest.h>

using namespace bastovin;
using namespace bastovin::setup;
using namespace bastovin::test;
using Mode = PreviewCard::PreviewMode;

namespace {

// QImage's constructor leaves the pixels uninitialised, so the fill is what makes the picture the
// same on each run. At 320 × 200 it has the 1.6 shape of the harness's 1440 × 900 window.
QImage picture(QColor colour)
{
    QImage image(320, 200, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

} // namespace

// One card lives through the whole test, and each step builds on the state the one before it left:
// placeholder, loading, styled thumbnail, live picture, then the placeholder again. Inserting or
// reordering a step changes what the later checks start from.
TEST(PreviewCard, ShowsTheFirstPreviewThatApplies)
{
    // Window 1 is set up as one whose picture fails to come. Without that, draining the events
    // could deliver a thumbnail and the loading mode would never be seen; the test stores the
    // picture itself further down.
    RecordStepHarness h({ 1 });
    PreviewCard card(h.services());
    card.resize(800, 600);
    card.show();

    // Nothing chosen: the placeholder, whose button goes back to the window step.
    EXPECT_TRUE(card.showsPlaceholder());
    // The step is moved away from the window step first, so that finding it there after the click
    // shows that the button did it.
    h.model->catalogue().setStep(RecorderStep::options);
    card.chooseWindowButton()->click();
    EXPECT_EQ(h.model->catalogue().step(), RecorderStep::window);

    h.choose(1); // its picture has not come
    drainEvents();
    EXPECT_FALSE(card.showsPlaceholder());
    EXPECT_EQ(card.previewMode(), Mode::loading);
    EXPECT_EQ(card.headerTitle(), QStringLiteral("Ready to record"));
    EXPECT_TRUE(card.recordingCaption().isEmpty());

    RecorderTestAccess::storeThumbnail(*h.model, 1, picture(Qt::gray));
    drainEvents();
    EXPECT_EQ(card.previewMode(), Mode::styled);
    EXPECT_EQ(card.styledPreview()->inputs().title, QStringLiteral("Window 1"));

    // Recording before the first live picture keeps the styled thumbnail.
    h.setState(RecorderState::recording());
    drainEvents();
    EXPECT_EQ(card.previewMode(), Mode::styled);
    EXPECT_EQ(card.headerTitle(), QStringLiteral("Recording live"));
    EXPECT_EQ(card.recordingCaption(), QStringLiteral("REC"));

    RecorderTestAccess::setLivePreview(*h.model, picture(Qt::blue));
    drainEvents();
    EXPECT_EQ(card.previewMode(), Mode::live);
    EXPECT_EQ(card.badgeText(), QStringLiteral("LIVE"));

    // A pause changes the caption and the badge but not the header title, and the card must tell
    // the two states apart by those.
    h.setState(RecorderState::paused());
    drainEvents();
    EXPECT_EQ(card.headerTitle(), QStringLiteral("Recording live"));
    EXPECT_EQ(card.recordingCaption(), QStringLiteral("PAUSED"));
    EXPECT_EQ(card.badgeText(), QStringLiteral("PAUSED"));

    // The chosen window leaving the list brings the placeholder back.
    h.source->windows.erase(h.source->windows.begin());
    // Erasing from the source only changes what the next listing will return. The model, and so
    // the card, learns that window 1 has gone through this refresh.
    h.refresh();
    drainEvents();
    EXPECT_TRUE(card.showsPlaceholder());
}

TEST(PreviewCard, ChangeButtonsFollowTheWindowAndTheState)
{
    RecordStepHarness h;
    PreviewCard card(h.services());
    card.show();
    h.choose(1);
    drainEvents();
    // Window 1 is a text editor and window 2 is Chrome. The button is hidden, not just disabled,
    // for a window that has no tabs to change.
    EXPECT_TRUE(card.changeTabButton()->isHidden()) << "not a browser";
    h.choose(2);
    drainEvents();
    EXPECT_FALSE(card.changeTabButton()->isHidden());
    EXPECT_TRUE(card.changeWindowButton()->isEnabled());
    EXPECT_TRUE(card.changeTabButton()->isEnabled());

    for (const RecorderState state : { RecorderState::countdown(2), RecorderState::starting(),
             RecorderState::recording(), RecorderState::paused(), RecorderState::stopping() }) {
        h.setState(state);
        drainEvents();
        EXPECT_FALSE(card.changeWindowButton()->isEnabled()) << int(state.kind);
        EXPECT_FALSE(card.changeTabButton()->isEnabled()) << int(state.kind);
    }
    // A disabled button ignores click(), so the recorder has to be idle again before the tab
    // button can be tried.
    h.setState(RecorderState::idle());
    drainEvents();
    h.model->catalogue().setStep(RecorderStep::options);
    card.changeTabButton()->click();
    EXPECT_EQ(h.model->catalogue().step(), RecorderStep::tab);
}

TEST(PreviewCard, ForecastFollowsEverySettingFromAnywhere)
{
    RecordStepHarness h;
    PreviewCard card(h.services());
    card.show();
    h.choose(1);
    RecorderTestAccess::storeThumbnail(*h.model, 1, picture(Qt::gray));
    drainEvents();
    // At a height of 1080 the 1440 × 900 window is scaled by 1080 / 900 = 1.2, and 1440 × 1.2
    // gives the width of 1728.
    EXPECT_EQ(card.outputText().toStdString(), "Output 1728 × 1080 · 30 fps · H.264 · ≈5.6 Mbps");

    // Written straight to the store, as the settings page would.
    h.set(keys::videoCodec, QStringLiteral("hevc"));
    drainEvents();
    EXPECT_TRUE(card.outputText().contains(QStringLiteral("HEVC")));
    h.set(keys::styleEnabled, true);
    h.set(keys::styleTitleBar, QStringLiteral("dark"));
    drainEvents();
    EXPECT_TRUE(card.styledPreview()->inputs().options.style.enabled);
    EXPECT_EQ(card.styledPreview()->inputs().options.style.titleBar, TitleBarStyle::dark);
    // Padding and title bar make the framed picture taller in proportion, so at the same 1080
    // lines the width falls from 1728 to 1592. Only the start is compared because the codec is
    // still HEVC from the step above, which changes the rest of the line.
    EXPECT_TRUE(card.outputText().startsWith(QStringLiteral("Output 1592 × 1080")));
}
