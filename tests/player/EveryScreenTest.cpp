// SPDX-License-Identifier: GPL-3.0-or-later
// Every screen on X11 end to end: an album that asks for it, on a private
// X server of two RandR monitors of different sizes. Each monitor plays a
// photo of its own fitted to its own size, the next one in the order; both
// change to their next ones; one key ends both.
#include "E2eSupport.h"

#include <gtest/gtest.h>

using namespace lf;
using namespace lf::test;
using namespace std::chrono_literals;

namespace {

struct TMonitor {
    TRect Area;
    const char* Output; // the output it takes, or "none"
};

class EveryScreen : public TE2eTest {
protected:
    // Monitor A (the primary, with the server's output) and B beside it.
    EveryScreen() : TE2eTest(1040, 480) {}

    void SetUp() override
    {
        TE2eTest::SetUp();
        if (std::system("command -v xrandr >/dev/null") != 0)
            GTEST_SKIP() << "xrandr is needed (scripts/setup.sh installs it)";
        for (const auto& [name, m] : {std::pair{"A", Monitors[0]}, std::pair{"B", Monitors[1]}}) {
            char geometry[64];
            std::snprintf(geometry, sizeof geometry, "%d/100x%d/100+%d+%d", m.Area.Width(), m.Area.Height(),
                          m.Area.Left, m.Area.Top);
            ASSERT_EQ(std::system(("DISPLAY=" + Server.Display() + " xrandr --setmonitor " + name + " " + geometry +
                                   " " + m.Output + " >/dev/null 2>&1")
                                      .c_str()),
                      0);
        }
    }

    // Whether Area of Shot holds Want pixel for pixel.
    static bool Holds(const TBitmap& shot, const TRect& area, const TBitmap& want)
    {
        if (want.Width() != area.Width() || want.Height() != area.Height())
            return false;
        for (int32_t y = 0; y < want.Height(); ++y)
            for (int32_t x = 0; x < want.Width(); ++x)
                if (shot.Pixel(area.Left + x, area.Top + y) != want.Pixel(x, y))
                    return false;
        return true;
    }

    // Waits until each monitor shows its photo (Photos[i] fitted to monitor i).
    bool ShowBoth(const std::string& album, int first, int second, std::chrono::milliseconds timeout)
    {
        TBitmap want[2], shot;
        FittedPhoto(album, Monitors[0].Area.Width(), Monitors[0].Area.Height(), first, want[0]);
        FittedPhoto(album, Monitors[1].Area.Width(), Monitors[1].Area.Height(), second, want[1]);
        return test::WaitFor(
            [&] {
                return Screen->Grab(shot) && Holds(shot, Monitors[0].Area, want[0]) &&
                       Holds(shot, Monitors[1].Area, want[1]);
            },
            timeout);
    }

    const TMonitor Monitors[2] = {{{0, 0, 640, 480}, "screen"}, {{640, 0, 1040, 300}, "none"}};
};

} // namespace

TEST_F(EveryScreen, EachMonitorPlaysItsOwnPhotoAndOneKeyEndsBoth)
{
    std::string album = PackAlbum(
        Dir, {TestPhoto(0, 1000, 700), TestPhoto(1, 600, 900), TestPhoto(2, 400, 300), TestPhoto(0, 700, 1000)}, {5},
        {}, {.EveryScreen = true});
    WriteSettings(Dir, 1, 2);
    TPlayer player(album, {"/s"}, Server.Display(), Dir);
    EXPECT_TRUE(ShowBoth(album, 0, 1, 8s)) << "photos 0 and 1 at the monitors' sizes\n" << player.Stderr();
    EXPECT_TRUE(ShowBoth(album, 2, 3, 8s)) << "then 2 and 3\n" << player.Stderr();
    EXPECT_TRUE(ShowBoth(album, 0, 1, 8s)) << "then 0 and 1 again\n" << player.Stderr();

    Xdotool(Server.Display(), "key a");
    EXPECT_EQ(player.WaitExit(3s), 0) << player.Stderr();
}

// Without the album's option, the primary monitor plays and the other one
// is covered in black, as ever.
TEST_F(EveryScreen, WithoutItTheOtherMonitorIsBlack)
{
    std::string album = PackAlbum(Dir, {TestPhoto(0, 1000, 700), TestPhoto(1, 600, 900)}, {5});
    WriteSettings(Dir, 10, 2);
    TPlayer player(album, {"/s"}, Server.Display(), Dir);
    TBitmap photo, black(400, 300), shot;
    FittedPhoto(album, 640, 480, 0, photo);
    EXPECT_TRUE(test::WaitFor(
        [&] {
            return Screen->Grab(shot) && Holds(shot, Monitors[0].Area, photo) && Holds(shot, Monitors[1].Area, black);
        },
        8s))
        << player.Stderr();
}
