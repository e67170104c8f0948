// SPDX-License-Identifier: GPL-3.0-or-later
// The show and the X11 keyboard: it plays only while it holds the
// keyboard, so a key meant to end it never reaches another window.
#include "E2eSupport.h"

#include <gtest/gtest.h>

using namespace lf;
using namespace lf::test;
using namespace std::chrono_literals;

namespace {

class Keyboard : public TE2eTest {
protected:
    Keyboard() : TE2eTest(640, 480) {}
    void SetUp() override
    {
        TE2eTest::SetUp();
        Album = PackAlbum(Dir, {TestPhoto(0, 1000, 700), TestPhoto(1, 600, 900)}, {});
        WriteSettings(Dir, 3, 2);
        FittedPhoto(Album, W, H, 0, Photo0);
    }
    // Another client (this test) takes the keyboard.
    bool HoldKeyboard()
    {
        auto* reply = xcb_grab_keyboard_reply(Screen->C,
                                              xcb_grab_keyboard(Screen->C, 0, Screen->Root->root, XCB_CURRENT_TIME,
                                                                XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                                              nullptr);
        bool held = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
        free(reply);
        return held;
    }
    std::unique_ptr<TPlayer> Start()
    {
        return std::make_unique<TPlayer>(Album, std::vector<std::string>{"/s"}, Server.Display(), Dir);
    }

    std::string Album;
    TBitmap Photo0;
};

} // namespace

// Another client keeps the keyboard: the show says so and ends, and it
// never drew a photo meanwhile.
TEST_F(Keyboard, HeldByAnotherClientTheShowEndsWithoutDrawing)
{
    ASSERT_TRUE(HoldKeyboard());
    auto player = Start();
    TBitmap shot;
    bool drew = false;
    std::optional<int> code;
    for (auto end = Clock::now() + 20s; !code && Clock::now() < end; code = player->WaitExit(20ms))
        drew = drew || (Screen->Grab(shot) && Same(shot, Photo0));
    EXPECT_EQ(code, 1) << player->Stderr();
    EXPECT_FALSE(drew) << "the show played without the keyboard";
    EXPECT_NE(player->Stderr().find("another program holds the keyboard"), std::string::npos) << player->Stderr();
}

// A grab let go while the show waits for it (a menu that closes): the
// show starts, and a key ends it.
TEST_F(Keyboard, GrabLetGoWithinTheWaitTheShowStarts)
{
    ASSERT_TRUE(HoldKeyboard());
    auto player = Start();
    ASSERT_TRUE(WindowShows(Server.Display(), "^fmMain$", 10)) << player->Stderr();
    xcb_ungrab_keyboard(Screen->C, XCB_CURRENT_TIME);
    Screen->Sync();
    ASSERT_TRUE(WaitFor(Photo0, 10s)) << player->Stderr();
    Xdotool(Server.Display(), "key a");
    EXPECT_EQ(player->WaitExit(5s), 0) << player->Stderr();
}

// A window of another client with the keyboard focus when the show starts,
// or taking it while the show plays, does not receive the key that ends
// the show.
TEST_F(Keyboard, TypedKeysReachNoOtherWindow)
{
    uint32_t witness = xcb_generate_id(Screen->C);
    uint32_t values[] = {Screen->Root->white_pixel, XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE};
    xcb_create_window(Screen->C, XCB_COPY_FROM_PARENT, witness, Screen->Root->root, 0, 0, 200, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, Screen->Root->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK,
                      values);
    xcb_map_window(Screen->C, witness);
    xcb_set_input_focus(Screen->C, XCB_INPUT_FOCUS_POINTER_ROOT, witness, XCB_CURRENT_TIME);
    Screen->Sync();

    auto player = Start();
    ASSERT_TRUE(WaitFor(Photo0, 10s)) << player->Stderr();
    // The other window takes the focus back while the show plays (a
    // program that pops up): the keyboard stays the show's all the same.
    xcb_set_input_focus(Screen->C, XCB_INPUT_FOCUS_POINTER_ROOT, witness, XCB_CURRENT_TIME);
    Screen->Sync();
    Xdotool(Server.Display(), "key a");
    EXPECT_EQ(player->WaitExit(5s), 0) << player->Stderr();
    Screen->Sync();
    // The release may come after the show let go of the keyboard; the
    // press is the show's.
    int presses = 0;
    while (xcb_generic_event_t* e = xcb_poll_for_event(Screen->C)) {
        presses += (e->response_type & 0x7F) == XCB_KEY_PRESS;
        free(e);
    }
    EXPECT_EQ(presses, 0) << "the other window received the key";
}
