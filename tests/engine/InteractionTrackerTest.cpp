// The tracker's rules for clicks, the key badge and typed text, driven with a clock and desktop
// of the test's own.
#include "engine/InteractionTracker.h"

#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

namespace bastovin {
namespace {

using x11::kAlt;
using x11::kControl;
using x11::kShift;
using x11::kSuper;

// Lets the test decide the time, the application in front and the mouse position. Tests write
// these fields between calls and the tracker reads them through callbacks, so setting `now` before
// recordKey or recordClick is what gives that event its time. Key tests play in timed presses and
// read the badge from a snapshot; click tests read the snapshot's list of clicks in the same way.
struct FakeDesktop {
    double now = 100;
    std::optional<qint64> front;
    QPointF mouse { 10, 20 };

    // The callbacks hold a pointer to this object, not copies of its fields: later changes are
    // seen at once, but the object must not move and must outlive the tracker. The tests declare
    // it before the tracker, so it is destroyed after it.
    InteractionTracker::Desktop desktop()
    {
        InteractionTracker::Desktop d;
        d.now = [this] { return now; };
        d.frontmostPid = [this] { return front; };
        d.mouseLocation = [this] { return mouse; };
        return d;
    }
};

// A key as the X monitor reports it: a printable character types itself (Shift gives its
// upper-case form); named keys come by keysym.
x11::KeyPress letter(char ch, unsigned modifiers = 0)
{
    x11::KeyPress key;
    // The keysym stays lower case even with Shift; only the text carries the case. Where char is
    // signed, the cast to unsigned char keeps a character above 127 from becoming a huge keysym by
    // sign extension.
    key.keysym = static_cast<unsigned char>(QChar::fromLatin1(ch).toLower().toLatin1());
    key.modifiers = modifiers;
    key.text
        = (modifiers & kShift) ? QString(QChar::fromLatin1(ch)).toUpper() : QString(QChar::fromLatin1(ch));
    return key;
}

x11::KeyPress named(std::uint32_t keysym, unsigned modifiers = 0)
{
    return { keysym, x11::keysymText(keysym), modifiers };
}

struct Step {
    double at; // seconds after the first key (binary fractions, so sums are exact)
    x11::KeyPress key;
};

struct KeyCase {
    const char* name;
    std::vector<Step> steps;
    QString badge;
};

// The vector's size before each push is the index of the key, so "ab" gives steps at 0 and 0.125.
// The text must be Latin-1, as toLatin1 turns other characters into 0. An upper-case letter is
// sent with Shift held.
std::vector<Step> typed(const QString& text, double from = 0, double gap = 0.125)
{
    std::vector<Step> steps;
    for (QChar ch : text)
        steps.push_back({ from + gap * steps.size(),
            ch == QLatin1Char(' ') ? named(XKB_KEY_space)
                                   : letter(ch.toLatin1(), ch.isUpper() ? unsigned(kShift) : 0u) });
    return steps;
}

// Joins the steps without shifting or sorting them. Times in `b` still count from the first key of
// the whole case, so the caller must give them later than those in `a`.
std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<Step> then(double at, x11::KeyPress key)
{
    return { { at, std::move(key) } };
}

TEST(InteractionTracker, KeyBadgeText)
{
    const QString alphabet = QStringLiteral("abcdefghijklmnopqrstuvwxyzabcd");
    // In the pause cases "b" comes at 0.125. A "c" at 1.75 follows it by 1.625 s and starts a new
    // badge, while one at 1.625 follows by exactly 1.5 s and still joins the text. In the case
    // with two trailing spaces, 28 characters are typed and the first two, "a" and "b", drop out.
    const KeyCase cases[] = {
        { "word", typed(QStringLiteral("hello")), QStringLiteral("hello") },
        { "shift keeps one letter upper case", typed(QStringLiteral("heLlo")), QStringLiteral("heLlo") },
        { "pause over 1.5 s starts anew",
            typed(QStringLiteral("ab")) + typed(QStringLiteral("c"), 0.125 + 1.625), QStringLiteral("c") },
        { "pause of exactly 1.5 s continues",
            typed(QStringLiteral("ab")) + typed(QStringLiteral("c"), 0.125 + 1.5), QStringLiteral("abc") },
        { "the last 26 characters", typed(alphabet), alphabet.right(26) },
        { "super shortcut", then(0, letter('s', kSuper)), QStringLiteral("Super+S") },
        { "control shortcut replaces typing", typed(QStringLiteral("ab")) + then(0.3, letter('s', kControl)),
            QStringLiteral("Ctrl+S") },
        { "modifier order", then(0, letter('s', kSuper | kShift | kAlt | kControl)),
            QStringLiteral("Ctrl+Alt+Shift+Super+S") },
        { "shift tab", then(0, named(XKB_KEY_Tab, kShift)), QStringLiteral("Shift+⇥") },
        { "return replaces typing", typed(QStringLiteral("abc")) + then(0.4, named(XKB_KEY_Return)),
            QStringLiteral("↩") },
        { "keypad enter", then(0, named(XKB_KEY_KP_Enter)), QStringLiteral("↩") },
        { "arrows and paging", then(0, named(XKB_KEY_Left)) + then(0.1, named(XKB_KEY_Next)),
            QStringLiteral("⇟") },
        { "space while typing", typed(QStringLiteral("ab c")), QStringLiteral("ab c") },
        { "shift space while typing", typed(QStringLiteral("ab")) + then(0.3, named(XKB_KEY_space, kShift)),
            QStringLiteral("ab ") },
        { "control space", typed(QStringLiteral("ab")) + then(0.3, named(XKB_KEY_space, kControl)),
            QStringLiteral("Ctrl+Space") },
        // A space with nothing typed before it shows its name rather than a blank badge.
        { "first key a space", then(0, named(XKB_KEY_space)), QStringLiteral("Space") },
        { "space after a pause", typed(QStringLiteral("ab")) + then(2.0, named(XKB_KEY_space)),
            QStringLiteral("Space") },
        { "spaces count towards the 26", typed(alphabet.left(26)) + typed(QStringLiteral("  "), 3.25),
            alphabet.mid(2, 24) + QStringLiteral("  ") },
        { "a dead key changes nothing", typed(QStringLiteral("ab")) + then(0.3, named(XKB_KEY_dead_acute)),
            QStringLiteral("ab") },
        { "a function key changes nothing", typed(QStringLiteral("ab")) + then(0.3, named(XKB_KEY_F5)),
            QStringLiteral("ab") },
        // What a key typed is shown as it is: casing it up and down again would change it.
        { "letters that change when cased", then(0, named(XKB_KEY_ssharp)) + then(0.1, named(XKB_KEY_Greek_finalsmallsigma)),
            QStringLiteral("ßς") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new desktop and tracker for each case, so no typed text or clock time carries over
        // from the one before.
        FakeDesktop fake;
        auto tracker = InteractionTracker::create(fake.desktop());
        tracker->start({ 0, 0, 800, 600 }, std::nullopt, false, true);
        // Adding 100 to binary fractions stays exact, which the case of exactly 1.5 s depends on.
        // Steps such as 0.3 are rounded, but none of them lies on a limit.
        const double t0 = fake.now;
        for (const auto& step : c.steps) {
            // A key press has no time of its own, so the clock has to be moved before the key is
            // recorded.
            fake.now = t0 + step.at;
            tracker->recordKey(step.key);
        }
        // Read at the moment of the last key, so the badge cannot have expired. The placeholder
        // makes a missing badge fail as a readable mismatch.
        EXPECT_EQ(tracker->snapshot(fake.now).keyText.value_or(QStringLiteral("<none>")), c.badge);
    }
}

TEST(InteractionTracker, CountsCharactersAsTheUserSeesThem)
{
    FakeDesktop fake;
    auto tracker = InteractionTracker::create(fake.desktop());
    // An emoji is two UTF-16 units; a cut in its middle would leave half a character.
    const x11::KeyPress smile = named(0x0101F600);
    // The test means something only if the character takes two units, so it stops here otherwise.
    ASSERT_EQ(smile.text.size(), 2);
    for (int i = 0; i < 30; ++i)
        tracker->recordKey(smile);
    // The clock stands still, so no pause splits the 30 presses. The 26 kept are 52 UTF-16 units;
    // a limit counted in units would leave 13 emoji.
    EXPECT_EQ(tracker->snapshot(fake.now).keyText, smile.text.repeated(26));
}

TEST(InteractionTracker, BadgeShowsForLessThan1Point8Seconds)
{
    FakeDesktop fake;
    // Near 100 doubles are spaced more widely than near 1.8, so 100 + 1.8 - 100 could come out
    // just below the limit and keep the badge.
    fake.now = 0; // so that typedAt + 1.8 is exactly 1.8 after it
    auto tracker = InteractionTracker::create(fake.desktop());
    tracker->recordKey(letter('a'));
    const double typedAt = fake.now;
    EXPECT_TRUE(tracker->snapshot(typedAt + 1.79).keyText);
    EXPECT_FALSE(tracker->snapshot(typedAt + 1.8).keyText);
    EXPECT_FALSE(tracker->snapshot(typedAt - 0.01).keyText) << "a key after the frame's time";
    EXPECT_FALSE(InteractionTracker::create(fake.desktop())->snapshot(100).keyText) << "no key yet";
}

// With a process id given to start, a key counts only while that process is in front. An unknown
// front application is treated like a foreign one.
TEST(InteractionTracker, KeysOfOtherApplicationsAreIgnored)
{
    FakeDesktop fake;
    auto tracker = InteractionTracker::create(fake.desktop());
    tracker->start({ 0, 0, 800, 600 }, qint32(4242), false, true);

    fake.front = 777;
    tracker->recordKey(letter('a'));
    EXPECT_FALSE(tracker->snapshot(fake.now).keyText);
    fake.front = std::nullopt;
    tracker->recordKey(letter('b'));
    EXPECT_FALSE(tracker->snapshot(fake.now).keyText);
    fake.front = 4242;
    tracker->recordKey(letter('c'));
    // The three keys share one clock time, so had "a" or "b" been stored, the badge would show
    // them before the "c".
    EXPECT_EQ(tracker->snapshot(fake.now).keyText, QStringLiteral("c"));
}

TEST(InteractionTracker, ClicksStayFor1Point5SecondsAndPruningIsForGood)
{
    FakeDesktop fake;
    auto tracker = InteractionTracker::create(fake.desktop());
    tracker->start({ 5, 6, 700, 500 }, std::nullopt, true, false);
    const double t0 = fake.now;
    tracker->recordClick({ 100, 120 }); // X gives top-left coordinates: kept as they are
    fake.now = t0 + 0.5;
    tracker->recordClick({ 300, 40 });

    // The first click is exactly 1.5 s old here and still counts, unlike the badge, which is
    // already gone at its limit of 1.8 s. The second is 1 s old.
    auto snapshot = tracker->snapshot(t0 + 1.5);
    ASSERT_EQ(snapshot.clicks.size(), 2u);
    EXPECT_EQ(snapshot.clicks[0].point, QPointF(100, 120));
    EXPECT_DOUBLE_EQ(snapshot.clicks[0].time, t0);
    EXPECT_EQ(snapshot.clicks[1].point, QPointF(300, 40));
    EXPECT_EQ(snapshot.cursor, QPointF(10, 20));
    EXPECT_EQ(snapshot.windowFrame, (RectD { 5, 6, 700, 500 }));

    // This call does more than read: it removes the expired click from the tracker, so the order
    // of the snapshots in this test matters.
    snapshot = tracker->snapshot(t0 + 1.5001);
    ASSERT_EQ(snapshot.clicks.size(), 1u);
    EXPECT_EQ(snapshot.clicks[0].point, QPointF(300, 40));
    // An earlier time does not bring the pruned click back.
    EXPECT_EQ(tracker->snapshot(t0).clicks.size(), 1u);
}

TEST(InteractionTracker, StartForgetsThePreviousRecording)
{
    FakeDesktop fake;
    auto tracker = InteractionTracker::create(fake.desktop());
    tracker->recordClick({ 1, 1 });
    tracker->recordKey(letter('x'));
    tracker->start({ 0, 0, 640, 480 }, std::nullopt, false, false);
    tracker->setWindowFrame({ 10, 10, 650, 490 });
    // The clock has not moved since the click and the key, so their age cannot be what hides them;
    // start must have dropped them.
    const auto snapshot = tracker->snapshot(fake.now);
    EXPECT_TRUE(snapshot.clicks.empty());
    EXPECT_FALSE(snapshot.keyText);
    EXPECT_EQ(snapshot.windowFrame, (RectD { 10, 10, 650, 490 }));
}

} // namespace
} // namespace bastovin
