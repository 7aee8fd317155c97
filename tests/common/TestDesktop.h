#pragma once

// What the private test desktop (scripts/test-desktop) is known to be, for tests that cannot
// run everywhere. Elsewhere such a test skips; on the test desktop the condition it skips for
// cannot hold, so there it fails: a skip would hide a broken test desktop.

#include <cstdlib>
#include <gtest/gtest.h>

namespace bastovin::test {

// Whether this runs on the test desktop: openbox with several workspaces, no compositing
// manager, Chromium installed (scripts/install-deps installs it).
inline bool onTestDesktop()
{
    const char* root = std::getenv("BASTOVIN_TEST_DESKTOP");
    return root && *root;
}

// Whether the test desktop found no video device on this machine. Cameras belong to the
// machine, not to the desktop, so this is known only where the machine has none.
inline bool testDesktopHasNoCamera()
{
    const char* none = std::getenv("BASTOVIN_TEST_DESKTOP_NO_CAMERA");
    return onTestDesktop() && none && *none == '1';
}

} // namespace bastovin::test

// Skips the test for `why`, or fails it where `known` says that cannot be (on the test desktop).
#define BASTOVIN_SKIP_UNLESS_KNOWN(known, why)                                                      \
    do {                                                                                           \
        if (known)                                                                                 \
            FAIL() << "on the test desktop, yet " << why;                                          \
        GTEST_SKIP() << why;                                                                       \
    } while (false)
