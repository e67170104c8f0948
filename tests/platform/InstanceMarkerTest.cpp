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
