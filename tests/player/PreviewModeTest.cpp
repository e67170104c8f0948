// SPDX-License-Identifier: GPL-3.0-or-later
// The preview end to end: the player painting into a window that the test
// creates on a private X server, as a host's preview pane.
#include "E2eSupport.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace lf;
using namespace lf::test;
using namespace std::chrono_literals;

namespace {

class PreviewMode : public TE2eTest {
protected:
    PreviewMode() : TE2eTest(640, 480) {}
    void SetUp() override
    {
        TE2eTest::SetUp();
        if (HasFatalFailure())
            return;
        AlbumPath = PackAlbum(Dir, {TestPhoto(0, 1000, 700), TestPhoto(1, 600, 900), TestPhoto(2, 400, 300)}, {3});
    }

    std::unique_ptr<TPlayer> Start(const std::vector<std::string>& args, const std::string& exe = {})
    {
        return std::make_unique<TPlayer>(exe.empty() ? AlbumPath : exe, args, Server.Display(), Dir);
    }

    std::string AlbumPath;
};

std::string Hex(const char* format, uint32_t id)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, format, id);
    return buf;
}

} // namespace

TEST_F(PreviewMode, PaintsTheNextPhotosAndEndsWithTheWindow)
{
    uint32_t host = Screen->MakeWindow(152, 112);
    TBitmap photo1, photo2;
    FittedPhoto(AlbumPath, 152, 112, 1, photo1);
    FittedPhoto(AlbumPath, 152, 112, 2, photo2);

    auto preview = Start({"/p", std::to_string(host)});
    ASSERT_TRUE(WaitFor(host, photo1, 3s)) << preview->Stderr();
    auto shown = Clock::now();
    ASSERT_TRUE(WaitFor(host, photo2, 4s)) << preview->Stderr();
    auto interval = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - shown);
    EXPECT_GT(interval, 1500ms);

    // A second preview while this one runs leaves at once.
    auto second = Start({"/p", std::to_string(host)});
    EXPECT_EQ(second->WaitExit(2s), 0);

    Screen->Destroy(host);
    auto gone = Clock::now();
    // The end itself is the event; the time is reported, not judged (the
    // machine may be loaded).
    EXPECT_EQ(preview->WaitExit(20s), 0) << preview->Stderr();
    auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - gone);
    std::printf("window destroyed to preview exit: %lld ms\n", static_cast<long long>(took.count()));
}

TEST_F(PreviewMode, TerminationSignalEndsThePreviewCleanly)
{
    uint32_t host = Screen->MakeWindow(152, 112);
    TBitmap photo1;
    FittedPhoto(AlbumPath, 152, 112, 1, photo1);
    auto preview = Start({"/p", std::to_string(host)});
    ASSERT_TRUE(WaitFor(host, photo1, 3s)) << preview->Stderr();
    kill(preview->Pid(), SIGTERM);
    EXPECT_EQ(preview->WaitExit(2s), 128 + SIGTERM) << "ends by the signal after its clean-up\n" << preview->Stderr();
    // The marker went with it: a new preview starts and goes on to photo 2,
    // which only a running preview paints.
    TBitmap photo2;
    FittedPhoto(AlbumPath, 152, 112, 2, photo2);
    auto next = Start({"/p", std::to_string(host)});
    EXPECT_TRUE(WaitFor(host, photo2, 4s)) << next->Stderr();
    EXPECT_TRUE(next->Running());
    Screen->Destroy(host);
    EXPECT_EQ(next->WaitExit(3s), 0);
}

// One preview at a time is per display: a settings pane on a second
// display gets its own preview while the first one runs.
TEST_F(PreviewMode, OnePreviewPerDisplay)
{
    TXvfbServer other("640x480x24");
    ASSERT_TRUE(other.Running());
    TScreen otherScreen(other.Display());
    uint32_t host = Screen->MakeWindow(152, 112), otherHost = otherScreen.MakeWindow(120, 90);
    TBitmap photo1, otherPhoto1, shot;
    FittedPhoto(AlbumPath, 152, 112, 1, photo1);
    FittedPhoto(AlbumPath, 120, 90, 1, otherPhoto1);
    auto first = Start({"/p", std::to_string(host)});
    ASSERT_TRUE(WaitFor(host, photo1, 3s)) << first->Stderr();
    TPlayer second(AlbumPath, {"/p", std::to_string(otherHost)}, other.Display(), Dir);
    bool painted = false;
    for (auto end = Clock::now() + 3s; Clock::now() < end && !painted; std::this_thread::sleep_for(10ms))
        painted = otherScreen.Grab(shot, otherHost) && Same(shot, otherPhoto1);
    EXPECT_TRUE(painted) << "exit " << second.WaitExit(0ms).value_or(-1) << "\n" << second.Stderr();
    EXPECT_TRUE(first->Running());
    otherScreen.Destroy(otherHost);
    EXPECT_EQ(second.WaitExit(3s), 0) << second.Stderr();
    Screen->Destroy(host);
    EXPECT_EQ(first->WaitExit(3s), 0) << first->Stderr();
}

TEST_F(PreviewMode, HandleInHexadecimalForms)
{
    for (const char* format : {"$%X", "0x%x"}) {
        uint32_t host = Screen->MakeWindow(120, 90);
        TBitmap photo1;
        FittedPhoto(AlbumPath, 120, 90, 1, photo1);
        auto preview = Start({"/p", Hex(format, host)});
        EXPECT_TRUE(WaitFor(host, photo1, 3s)) << format << preview->Stderr();
        Screen->Destroy(host);
        EXPECT_EQ(preview->WaitExit(3s), 0) << format;
    }
}

TEST_F(PreviewMode, BadHandlesAndOtherModes)
{
    struct Case {
        std::vector<std::string> Args;
        int Code;
        const char* Message;
    };
    const Case cases[] = {
        {{"/p"}, 1, "'' is not a valid integer value"},
        {{"/p", "abc"}, 1, "'abc' is not a valid integer value"},
        {{"/p", "12abc"}, 1, "'12abc' is not a valid integer value"},
        {{"/p", "$1A"}, 0, "no window 0x1a to preview in"}, // one line, then the end
        {{"/a", "1234"}, 0, nullptr},
        {{"/xs"}, 0, nullptr},
    };
    for (const auto& c : cases) {
        auto player = Start(c.Args);
        EXPECT_EQ(player->WaitExit(5s), c.Code) << c.Args[0] << " " << (c.Args.size() > 1 ? c.Args[1] : "");
        if (c.Message) {
            EXPECT_NE(player->Stderr().find(c.Message), std::string::npos) << player->Stderr();
        }
    }
}

// A host that resizes its pane: the current photo comes refitted over the
// whole pane at once, the next one at the new size too.
TEST_F(PreviewMode, FollowsTheHostWindowsSize)
{
    uint32_t host = Screen->MakeWindow(152, 112);
    TBitmap photo1, photo1Big, photo2Big;
    FittedPhoto(AlbumPath, 152, 112, 1, photo1);
    FittedPhoto(AlbumPath, 300, 220, 1, photo1Big);
    FittedPhoto(AlbumPath, 300, 220, 2, photo2Big);
    auto preview = Start({"/p", std::to_string(host)});
    ASSERT_TRUE(WaitFor(host, photo1, 3s)) << preview->Stderr();
    Screen->Resize(host, 300, 220);
    EXPECT_TRUE(WaitFor(host, photo1Big, 1500ms)) << "the current photo refitted";
    EXPECT_TRUE(WaitFor(host, photo2Big, 4s)) << "the next photo at the new size";
    Screen->Destroy(host);
    EXPECT_EQ(preview->WaitExit(3s), 0) << preview->Stderr();
}

// An error box waits for a person; a termination signal must not: the box
// closes and the program ends at once, by the signal.
TEST_F(PreviewMode, TerminationSignalEndsItWhileTheErrorBoxIsUp)
{
    TPlayer player(AlbumPath, {"/p", ""}, Server.Display(), Dir, {{"LUMENFOLD_UNATTENDED", "0"}});
    ASSERT_EQ(Xdotool(Server.Display(), "search --sync --name '^Lumenfold$' >/dev/null"), 0) << "no error box";
    auto sent = Clock::now();
    kill(player.Pid(), SIGTERM);
    auto code = player.WaitExit(5s);
    auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent);
    ASSERT_TRUE(code.has_value()) << "still running with the box up";
    EXPECT_EQ(*code, 128 + SIGTERM);
    EXPECT_LT(took, 1000ms); // the target is 100 ms; slack for a loaded machine
    std::printf("preview error box: SIGTERM to exit %lld ms\n", static_cast<long long>(took.count()));
}

// An album that cannot be read: the preview's error box goes when the
// host's window goes, as the preview would.
TEST_F(PreviewMode, ErrorBoxEndsWithTheHostWindow)
{
    // A tail that points the album at offset 0: the photo there is no JPEG.
    std::string broken = PackAlbum(Dir, {std::vector<uint8_t>(64, 0x41)}, {});
    uint32_t host = Screen->MakeWindow(152, 112);
    TPlayer player(broken, {"/p", std::to_string(host)}, Server.Display(), Dir, {{"LUMENFOLD_UNATTENDED", "0"}});
    ASSERT_EQ(Xdotool(Server.Display(), "search --sync --name '^Lumenfold$' >/dev/null"), 0) << "no error box\n"
                                                                                             << player.Stderr();
    Screen->Destroy(host);
    EXPECT_EQ(player.WaitExit(3s), 1) << player.Stderr();
}
