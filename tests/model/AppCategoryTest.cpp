/*
 * Checks how an application id and its desktop categories map to an AppCategory, and how
 * AppCategoryMemo remembers such answers. The first test runs a table of ids and category lists
 * through classifyAppCategory. The second gives the memo a counting classifier of its own, so it
 * tests the caching apart from the real rules: first with a classifier that calls back into the
 * memo, then with several threads asking for the same ids.
 */
#include "model/AppCategory.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace bastovin;

// The id decides first, and the category list counts only when no prefix matches. Prefixes are
// plain text without a dot boundary, so "com.jetbrainsX" still counts as developer. Among
// categories the position in the list does not decide: TextEditor alone gives productivity, but
// TextEditor followed by Development gives developer.
TEST(AppCategory, PrefixListsThenDesktopCategories)
{
    struct Case {
        const char* id;
        QStringList categories;
        AppCategory expected;
    };
    const Case cases[] = {
        { "com.google.Chrome.canary", {}, AppCategory::browsers },
        { "org.mozilla.firefox", { QStringLiteral("Game") }, AppCategory::browsers }, // prefixes win
        { "us.zoom.Zoom", {}, AppCategory::meetings },
        { "io.mpv.Mpv", {}, AppCategory::media },
        { "com.jetbrainsX", {}, AppCategory::developer },
        { "com.github.someone.app", {}, AppCategory::developer },
        { "Com.google.Chrome", {}, AppCategory::other }, // case-sensitive
        { "org.videolan.VLC", {}, AppCategory::other },
        { "chromium", { QStringLiteral("Network"), QStringLiteral("WebBrowser") }, AppCategory::browsers },
        { "x", { QStringLiteral("Network"), QStringLiteral("Chat") }, AppCategory::meetings },
        { "x", { QStringLiteral("AudioVideo"), QStringLiteral("Player") }, AppCategory::media },
        { "x", { QStringLiteral("TextEditor"), QStringLiteral("Development"), QStringLiteral("IDE") },
            AppCategory::developer },
        { "xterm", { QStringLiteral("System"), QStringLiteral("TerminalEmulator") }, AppCategory::developer },
        { "x", { QStringLiteral("Graphics"), QStringLiteral("Office") }, AppCategory::creative },
        { "vim", { QStringLiteral("Utility"), QStringLiteral("TextEditor") }, AppCategory::productivity },
        { "x", { QStringLiteral("Game") }, AppCategory::other },
        { "x", { QStringLiteral("Network") }, AppCategory::other },
        { "x", {}, AppCategory::other },
    };
    for (const Case& c : cases)
        EXPECT_EQ(classifyAppCategory(QString::fromLatin1(c.id), c.categories), c.expected)
            << c.id << " " << c.categories.join(u';').toStdString();
}

TEST(AppCategoryMemo, ClassifiesOnceAndNeverUnderItsLock)
{
    // Atomic because the threads further down can run the classifier at the same time.
    std::atomic<int> calls = 0;
    // The classifier is built before the memo it calls, so it reaches it through this pointer,
    // which must be set before the first cached() call.
    AppCategoryMemo* self = nullptr;
    AppCategoryMemo memo([&](const QString& id) {
        ++calls;
        // A classifier that asks the memo again must not deadlock.
        if (id == QLatin1String("outer"))
            return self->cached(QStringLiteral("inner"));
        return AppCategory::media;
    });
    self = &memo;

    EXPECT_EQ(memo.cached(QStringLiteral("outer")), AppCategory::media);
    EXPECT_EQ(memo.cached(QStringLiteral("outer")), AppCategory::media);
    EXPECT_EQ(memo.cached(QStringLiteral("inner")), AppCategory::media);
    // One call for "outer" and one for the "inner" it asked for on the way. The second "outer" and
    // the direct "inner" are answered from the memo.
    EXPECT_EQ(calls.load(), 2);

    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&memo, t] {
            // Each thread starts one id further on, so all eight walk the same 20 ids and collide
            // on both first lookups and repeats.
            for (int i = 0; i < 200; ++i)
                memo.cached(QStringLiteral("id%1").arg((i + t) % 20));
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(memo.cached(QStringLiteral("id%1").arg(i)), AppCategory::media);
}
