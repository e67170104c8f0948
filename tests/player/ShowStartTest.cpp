// SPDX-License-Identifier: GPL-3.0-or-later
// Show mode started and stopped in this process (offscreen): the paths that
// end the show before its window has been shown.
#include "player/ModeRunners.h"
#include "player/Termination.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <unistd.h>

using namespace lf;

namespace {

// In the child: a termination signal as if it came during the window's
// creation, then show mode (offscreen; the test program carries no album).
int ShowAfterTermination()
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("LUMENFOLD_UNATTENDED", "1", 1);
    InstallTermination();
    std::raise(SIGTERM);
    char arg0[] = "lumenfold", arg1[] = "/s";
    char* argv[] = {arg0, arg1, nullptr};
    return FinishTermination(RunShow(2, argv));
}

} // namespace

// A termination signal that arrives while the window is still being created
// ends the show at once: the window must not be shown (and its pacing
// thread started) after everything it owns has been released; then the
// process ends by the signal, as it would have without a clean-up.
TEST(ShowModeStart, TerminationBeforeTheWindowShowsEndsCleanly)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(_exit(ShowAfterTermination()), ::testing::KilledBySignal(SIGTERM), "");
}
