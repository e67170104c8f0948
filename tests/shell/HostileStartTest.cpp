// The player as real launchers and hostile surroundings start it: closed
// standard streams, a stderr nobody reads, tight limits, a display that
// goes away. Each case ends in a normal run or a plain message and an exit
// code, never in a silent exit, a hang or a crash.
#include "E2eSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>

using namespace lf;
using namespace lf::test;
using namespace std::chrono_literals;

namespace {

constexpr int W = 640, H = 480;

class HostileStart : public TE2eTest {
protected:
    HostileStart() : TE2eTest("640x480x24") {}
};

// Closes the descriptors in the child; Qt warns on stderr at start-up.
std::function<void()> Closing(std::vector<int> fds)
{
    return [fds] {
        unsetenv("XDG_RUNTIME_DIR");
        for (int fd : fds)
            close(fd);
    };
}

// As xautolock leaves them (1 and 2), and all three.
const std::vector<int> XautolockClosed = {1, 2}, AllClosed = {0, 1, 2};

} // namespace

TEST_F(HostileStart, ShowWithClosedStandardStreamsRunsUntilAKey)
{
    std::string album = PackAlbum(Dir, {TestPhoto(0, 1000, 700), TestPhoto(1, 600, 900)}, {});
    TBitmap photo0, photo1;
    FittedPhoto(album, W, H, 0, photo0);
    FittedPhoto(album, W, H, 1, photo1);
    WriteSettings(Dir, 1, 2);
    for (const auto& closed : {XautolockClosed, AllClosed}) {
        TPlayer player(album, {"/s"}, Server.Display(), Dir, {}, Closing(closed));
        ASSERT_TRUE(WaitFor(photo0, 5s)) << closed.size() << " closed: exit " << player.WaitExit(0ms).value_or(-1);
        EXPECT_TRUE(WaitFor(photo1, 5s)) << "the slides go on";
        ASSERT_TRUE(player.Running()) << closed.size() << " closed";
        Xdotool(Server.Display(), "key a");
        EXPECT_EQ(player.WaitExit(5s), 0);
    }
}

TEST_F(HostileStart, DialogWithClosedStandardStreamsKeepsItsErrorBox)
{
    // The settings cannot be written: their folder would be below a file.
    std::ofstream(Dir + "/file") << "x";
    TPlayer player(PlayerPath(), {"/c"}, Server.Display(), Dir + "/file/cfg", {{"LUMENFOLD_UNATTENDED", "0"}},
                   Closing(XautolockClosed));
    ASSERT_TRUE(WindowShows(Server.Display(), "^Screen Saver$", 20)) << "no dialog";
    Xdotool(Server.Display(), "search --onlyvisible --name '^Screen Saver$' windowfocus --sync");
    Xdotool(Server.Display(), "key Return");
    ASSERT_TRUE(BoxHasFocus(Server.Display(), 20s)) << "no error box; exit " << player.WaitExit(0ms).value_or(-1);
    EXPECT_FALSE(player.WaitExit(500ms)) << "the box and the dialog went away by themselves";
    Xdotool(Server.Display(), "key Return");
    ASSERT_TRUE(WindowShows(Server.Display(), "^Screen Saver$", 20)) << "the dialog went with the box";
    Xdotool(Server.Display(), "search --onlyvisible --name '^Screen Saver$' windowfocus --sync");
    Xdotool(Server.Display(), "key Escape");
    EXPECT_EQ(player.WaitExit(5s), 0);
}

