// Which windows are offered, in which order, and the stream's picture size.
#include "engine/CaptureRules.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>

namespace bastovin::capture {
namespace {

// Checks three rules of window capture from plain values: which candidate windows are listed, how
// a list of windows is sorted, and what pixel size a stream gets. Small builder functions make
// windows with ordinary values, so that a case has to state little more than what it is about.
// Tables of cases are run through isListed and streamPixelSize, with the case named on failure,
// while sortWindows is given shuffled copies of a list already in order. The screens and the
// process id here are what isListed measures a candidate against.
const std::vector<SizeD> kScreens { { 1920, 1080 }, { 1280, 1024 } };
constexpr qint64 kOwnPid = 4000;

// The defaults describe a window that passes: its pid differs from kOwnPid, and hasOwner and
// normalLayer keep the values WindowCandidate gives them. The app argument goes into the bundleID,
// not the appName, which stays "Editor".
WindowCandidate candidate(QString title, double w, double h, bool onScreen = true,
    QString app = QStringLiteral("org.example.Editor"))
{
    WindowCandidate c;
    c.window.id = 7;
    c.window.title = std::move(title);
    c.window.appName = QStringLiteral("Editor");
    c.window.bundleID = std::move(app);
    c.window.pid = 1234;
    c.window.frame = { 10, 20, w, h };
    c.window.isOnScreen = onScreen;
    return c;
}

TEST(CaptureRules, WhichWindowsAreListed)
{
    struct Case {
        const char* name;
        WindowCandidate window;
        bool listed;
    };
    // These windows are on screen, titled and 400 × 300, so they would be listed but for the one
    // field changed. A refusal can then come from that field alone.
    auto notNormal = candidate(QStringLiteral("Menu"), 400, 300);
    notNormal.normalLayer = false;
    auto ownerless = candidate(QStringLiteral("Orphan"), 400, 300);
    ownerless.hasOwner = false;
    auto ours = candidate(QStringLiteral("Bastovin"), 400, 300);
    ours.window.pid = kOwnPid;
    auto nameless = candidate(QStringLiteral("Window"), 400, 300);
    nameless.window.appName.clear();

    // Pairs of cases sit on either side of a limit. 1281.9 × 1022.1 is 1.9 away from 1280 × 1024
    // on both sides and passes, while 1922 is exactly 2 away from 1920 and does not, so the
    // tolerance excludes 2. The smallest sizes are included: 120 × 80 for a titled window, 300 ×
    // 200 for an untitled one, with 250 × 180 accepted for chromium.
    const Case cases[] = {
        { "ordinary window", candidate(QStringLiteral("Document"), 800, 600), true },
        { "panel or menu", notNormal, false },
        { "off screen, screen-sized, titled", candidate(QStringLiteral("Slides"), 1920, 1080, false), true },
        { "off screen, within 2 of the second screen",
            candidate(QStringLiteral("Slides"), 1281.9, 1022.1, false), true },
        { "off screen, 2 away from a screen", candidate(QStringLiteral("Slides"), 1922, 1080, false), false },
        { "off screen, other size", candidate(QStringLiteral("Document"), 800, 600, false), false },
        { "off screen, screen-sized, untitled", candidate(QStringLiteral(""), 1920, 1080, false), false },
        { "no owning process", ownerless, false },
        { "our own window", ours, false },
        { "no application name", nameless, false },
        { "119 wide", candidate(QStringLiteral("Narrow"), 119, 600), false },
        { "120 × 80", candidate(QStringLiteral("Small"), 120, 80), true },
        { "79 tall", candidate(QStringLiteral("Flat"), 600, 79), false },
        { "untitled 250 × 180, Chrome-family",
            candidate(QStringLiteral(""), 250, 180, true, QStringLiteral("chromium")), true },
        { "untitled 250 × 180, other", candidate(QStringLiteral(""), 250, 180), false },
        { "untitled 300 × 200, other", candidate(QStringLiteral(""), 300, 200), true },
        { "untitled 300 × 199, other", candidate(QStringLiteral(""), 300, 199), false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(isListed(c.window, kScreens, kOwnPid), c.listed) << c.name;
}

// Sets just the fields the order depends on; the others keep their defaults.
CaptureWindow listed(quint32 id, QString app, QString title)
{
    CaptureWindow w;
    w.id = id;
    w.appName = std::move(app);
    w.title = std::move(title);
    return w;
}

// The five "foo" windows go by title without regard to case, A, b, b, C, d, and the two titled "b"
// by id, 2 before 3. Comparing by character code would put "C" before "b".
TEST(CaptureRules, SortIsAStrictOrderEvenForNamesThatDifferOnlyInCase)
{
    // "Foo" and "foo" are the same name to a case-insensitive comparison, so the title and
    // then the id decide between their windows, whatever order they arrive in.
    const std::vector<CaptureWindow> expected {
        listed(9, QStringLiteral("alpha"), QStringLiteral("x")),
        listed(4, QStringLiteral("foo"), QStringLiteral("A")),
        listed(2, QStringLiteral("Foo"), QStringLiteral("b")),
        listed(3, QStringLiteral("Foo"), QStringLiteral("b")),
        listed(8, QStringLiteral("FOO"), QStringLiteral("C")),
        listed(1, QStringLiteral("foo"), QStringLiteral("d")),
        listed(5, QStringLiteral("Zeta"), QStringLiteral("")),
        listed(6, QStringLiteral("zeta"), QStringLiteral("Á")),
    };
    // The fixed seed makes a failing round come again on the next run. One arrival order would not
    // do, since a faulty comparison can still sort some of them correctly.
    std::mt19937 random(42);
    for (int round = 0; round < 50; ++round) {
        auto windows = expected;
        std::shuffle(windows.begin(), windows.end(), random);
        sortWindows(windows);
        // The ids are all different, so equal id lists mean the same order.
        std::vector<quint32> ids, expectedIds;
        for (const auto& w : windows)
            ids.push_back(w.id);
        for (const auto& w : expected)
            expectedIds.push_back(w.id);
        ASSERT_EQ(ids, expectedIds) << "round " << round;
    }
}

TEST(CaptureRules, StreamPixelSize)
{
    struct Case {
        SizeD points;
        double scale;
        QSize pixels;
    };
    // Points times scale is cut down to an even number and kept within 2 and 8192. 1512.5 × 2 =
    // 3025 gives 3024, and 0.6 × 2 = 1.2 is raised to 2. The sides are limited separately: 5000 ×
    // 3000 at scale 2 is 10000 × 6000 and becomes 8192 × 6000, without keeping its proportions.
    const Case cases[] = {
        { { 1512.5, 981 }, 2, { 3024, 1962 } },
        { { 301, 201 }, 1, { 300, 200 } },
        { { 0.6, 0.6 }, 1, { 2, 2 } },
        { { 0.6, 0.6 }, 2, { 2, 2 } },
        // The 8192 limit holds from the start, not only after a resize.
        { { 10000, 600 }, 1, { 8192, 600 } },
        { { 5000, 3000 }, 2, { 8192, 6000 } },
        { { 8193, 8193 }, 1, { 8192, 8192 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(streamPixelSize(c.points, c.scale), c.pixels)
            << c.points.w << " × " << c.points.h << " @" << c.scale;
}

} // namespace
} // namespace bastovin::capture
