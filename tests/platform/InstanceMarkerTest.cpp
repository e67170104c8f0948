// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/InstanceMarker.h"

#include "tests/support/ScopedEnv.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace lf;
using namespace lf::test;

namespace {

// The markers live in the user's private runtime folder: a scratch one.
class InstanceMarker : public ::testing::Test {
protected:
    TTempFolder Runtime{"lumenfold-marker-test"};
    TScopedEnv RuntimeDir{"XDG_RUNTIME_DIR", Runtime.Path()};
};

TEST_F(InstanceMarker, OneHolderAtATimeAndGoneWithAKilledHolder)
{
    const std::string name = "Lumenfold test marker";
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
TEST_F(InstanceMarker, ScopesSeparateHolders)
{
    const std::string name = "Lumenfold scoped marker";
    TInstanceMarker first(name, ":0");
    ASSERT_FALSE(first.AlreadyExists());
    for (const char* scope : {":1", ":0.1", "", "localhost:10.0", "/tmp/.X11-unix/X0", "unix:0"}) {
        TInstanceMarker mine(name, scope);
        EXPECT_FALSE(mine.AlreadyExists()) << "'" << scope << "' met the holder of ':0'";
        EXPECT_TRUE(TInstanceMarker(name, scope).AlreadyExists()) << "'" << scope << "' has two holders";
    }
    EXPECT_TRUE(TInstanceMarker(name, ":0").AlreadyExists());
}

// Binds Name in the abstract socket namespace; the socket stays open.
void BindAbstract(const std::string& name)
{
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path + 1, name.data(), std::min(name.size(), sizeof addr.sun_path - 2));
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr),
           socklen_t(offsetof(sockaddr_un, sun_path) + 1 + std::min(name.size(), sizeof addr.sun_path - 2)));
    ::listen(fd, 1);
}

// Another user does all it can to take the name first: the names of an
// abstract socket (anyone may bind any), the marker's own file, and the
// private folders in a shared temporary directory. Our marker is never
// held off; where our private folder exists, the rule of one holder still
// stands.
TEST_F(InstanceMarker, AnotherUserCannotTakeTheName)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "acting as another user needs root";
    const std::string name = "Vistaloom Screensaver", uid = std::to_string(::geteuid());
    // A shared temporary directory, as /tmp is: anyone may make folders in it.
    TTempFolder outer("lumenfold-marker-shared");
    ASSERT_EQ(::chmod(outer.Path().c_str(), 0755), 0);
    const std::string shared = outer.File("tmp");
    ASSERT_EQ(::mkdir(shared.c_str(), 01777), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    TScopedEnv tmp("TMPDIR", shared);

    struct TCase {
        const char* Where;
        bool Private; // our runtime folder is there: the rule holds
    } cases[] = {{"private runtime folder", true}, {"shared temporary folder", false}};
    for (const auto& c : cases) {
        TScopedEnv runtime("XDG_RUNTIME_DIR", c.Private ? std::optional<std::string>(Runtime.Path()) : std::nullopt);
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        pid_t squatter = fork();
        if (squatter == 0) {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                _exit(1);
            for (const std::string& taken : {name + "." + uid + "._0", name + "._0", name + "." + uid, name})
                BindAbstract(taken);
            if (::mkdir((shared + "/lumenfold-" + uid).c_str(), 0777) == 0)
                ::chmod((shared + "/lumenfold-" + uid).c_str(), 0777);
            ::mkdir((shared + "/lumenfold-" + uid + "/markers").c_str(), 0777);
            ::close(::open((Runtime.Path() + "/lumenfold/markers/" + name + "." + uid + "._0").c_str(),
                           O_CREAT | O_RDWR, 0666));
            (void)!write(ready[1], "k", 1);
            pause();
            _exit(0);
        }
        char ok = 0;
        ASSERT_EQ(read(ready[0], &ok, 1), 1) << c.Where;
        {
            TInstanceMarker mine(name, ":0");
            EXPECT_FALSE(mine.AlreadyExists()) << c.Where << ": another user held our preview off";
            if (c.Private) {
                EXPECT_TRUE(TInstanceMarker(name, ":0").AlreadyExists()) << c.Where << ": two holders";
            }
        }
        kill(squatter, SIGKILL);
        waitpid(squatter, nullptr, 0);
        close(ready[0]), close(ready[1]);
    }
}

} // namespace
