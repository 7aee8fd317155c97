// The record step's output line on a desktop scaled by 2: the engine records the window's X
// pixels one to one, so the line reads as on an unscaled desktop.
#include "RecordStepHarness.h"
#include "common/AwaitTask.h"
#include "common/Fixtures.h"
#include "model/SettingsKeys.h"
#include "setup/PreviewCard.h"
#include "workflow/EngineAdapters.h"

#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

namespace bastovin::test {
namespace {

using namespace Qt::StringLiterals;

TEST(OutputLineScaled, AWindowOf800By600ReadsAsAtScaleOne)
{
    ASSERT_EQ(QGuiApplication::primaryScreen()->devicePixelRatio(), 2.0);
    FixtureWindow window({ u"--title"_s, uniqueTitle(u"Scaled output"_s), u"--size"_s, u"800x600"_s });
    std::optional<CaptureWindow> listed;
    ASSERT_TRUE(waitUntil([&] {
        for (const CaptureWindow& w : test::await(EngineWindowSource().listWindows()))
            if (w.id == window.id())
                listed = w;
        return listed.has_value();
    }));
    ASSERT_EQ(listed->frame.w, 800);
    ASSERT_EQ(listed->frame.h, 600);

    // At the native size a wrong scale doubles the frame; at 1080p the window is enlarged either way.
    struct Case {
        const char* quality;
        const char* line;
    };
    for (const Case& c : { Case { "native", "Output 800 × 600 · 30 fps · H.264 · ≈1.5 Mbps" },
             Case { "p1080", "Output 1440 × 1080 · 30 fps · H.264 · ≈4.7 Mbps" } }) {
        SCOPED_TRACE(c.quality);
        RecordStepHarness h;
        h.settings.set(keys::qualityPreset, QString::fromLatin1(c.quality));
        h.source->windows = { *listed };
        h.refresh();
        h.choose(listed->id);
        setup::PreviewCard card(h.services());
        card.show();
        drainEvents();
        EXPECT_EQ(card.outputText().toStdString(), c.line);
    }
}

} // namespace
} // namespace bastovin::test
