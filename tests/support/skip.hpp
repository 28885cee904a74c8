#pragma once

// Skips that stand at the top of the test they skip, with their reason, so
// that renaming a test keeps its skip.
//
//     TEST(Login, TokenTypedAtThePrompt) {
//         OV_LINUX_RUN_ONLY("the prompt is typed on a pseudo-terminal");
//         ...
//     }
//
// Whole unit-test files that only one system builds carry it in their name:
// `*_posix_test.cpp` (not in the Windows build) and `*_windows_test.cpp`
// (only there).

#include <gtest/gtest.h>

#include <support/harness.hpp>

// Skip the rest of the test in the run of the end-to-end suite with ov.exe
// under Wine, saying why.
#define OV_LINUX_RUN_ONLY(reason)                                  \
    do {                                                           \
        if (::test_support::windows_run()) {                       \
            GTEST_SKIP() << "left to the Linux run: " << (reason); \
        }                                                          \
    } while (false)
