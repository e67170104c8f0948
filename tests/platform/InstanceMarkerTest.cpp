// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/InstanceMarker.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace lf;

TEST(InstanceMarker, OneHolderAtATimeAndGoneWithAKilledHolder)
{
    const std::string name = "Lumenfold test marker " + std::to_string(getpid());
    {
        TInstanceMarker first(name);
        EXPECT_FALSE(first.AlreadyExists());
        TInstanceMarker second(name);
        EXPECT_TRUE(second.AlreadyExists());
    }
    EXPECT_FALSE(TInstanceMarker(name).AlreadyExists()) << "released with its holder";

    // A holder killed without any clean-up must not leave the name taken.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    if (child == 0) {
        TInstanceMarker held(name);
        char c = held.AlreadyExists() ? 'x' : 'k';
        (void)!write(ready[1], &c, 1);
        pause();
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    EXPECT_EQ(c, 'k');
    EXPECT_TRUE(TInstanceMarker(name).AlreadyExists());
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_FALSE(TInstanceMarker(name).AlreadyExists());
}

// A scope (a display name) separates holders of one name, whatever
// characters the scope holds; within a scope there is one holder at a time.
TEST(InstanceMarker, ScopesSeparateHolders)
{
    const std::string name = "Lumenfold scoped marker " + std::to_string(getpid());
    TInstanceMarker first(name, ":0");
    ASSERT_FALSE(first.AlreadyExists());
    for (const char* scope : {":1", ":0.1", "", "localhost:10.0", "/tmp/.X11-unix/X0", "unix:0"}) {
        TInstanceMarker mine(name, scope);
        EXPECT_FALSE(mine.AlreadyExists()) << "'" << scope << "' met the holder of ':0'";
        EXPECT_TRUE(TInstanceMarker(name, scope).AlreadyExists()) << "'" << scope << "' has two holders";
    }
    EXPECT_TRUE(TInstanceMarker(name, ":0").AlreadyExists());
}
