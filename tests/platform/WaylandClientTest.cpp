// SPDX-License-Identifier: GPL-3.0-or-later
// The Wayland client units against a compositor in the test's process:
// outputs as they come, change and go; seats, their devices and what they
// tell; the shared-memory buffers and the damage each one missed; and the
// seats on a display somebody else owns, handed to its queue.
#include "platform/wayland/BufferPool.h"
#include "platform/wayland/Outputs.h"
#include "platform/wayland/Seats.h"
#include "platform/wayland/WaylandConnection.h"
#include "platform/wayland/WaylandProxies.h"
#include "tests/platform/FakeCompositor.h"
#include "tests/support/ScopedEnv.h"

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace lf;
using namespace lf::test;

namespace {

uint32_t IdOf(void* proxy) { return wl_proxy_get_id(static_cast<wl_proxy*>(proxy)); }

// What a client of the units binds and hears, as the show does.
struct TClient final : TWaylandGlobals, TOutputEvents, TSeatEvents {
    explicit TClient(TSeatDevices devices) : Seats(*this, devices) {}

    void Global(wl_registry* registry, uint32_t name, const char* interface, uint32_t version) override
    {
        if (IsInterface(interface, wl_output_interface))
            Outputs.Add(registry, name, version);
        else if (IsInterface(interface, wl_seat_interface))
            Seats.Add(registry, name, version);
        else if (IsInterface(interface, wl_compositor_interface))
            Compositor.reset(BindGlobal<wl_compositor>(registry, name, wl_compositor_interface, version, 4));
        else if (IsInterface(interface, wl_shm_interface))
            Shm.reset(BindGlobal<wl_shm>(registry, name, wl_shm_interface, version, 1));
    }
    void GlobalRemove(uint32_t name) override
    {
        if (!Seats.Remove(name))
            Outputs.Remove(name);
    }
    void OutputDone(TOutput& output) override { Heard.push_back("done " + std::to_string(IndexOf(output))); }
    void OutputRemoved(TOutput& output) override { Heard.push_back("removed " + std::to_string(IndexOf(output))); }
    bool Ours(wl_surface* surface) override { return surface && surface == Mine; }
    void PointerAt(wl_surface* surface, double x, double y) override
    {
        char text[64];
        std::snprintf(text, sizeof text, "at %g,%g%s", x, y, surface == Mine ? "" : " elsewhere");
        Heard.push_back(text);
    }
    void KeyPressed(const TSeatKey& key) override
    {
        Heard.push_back(std::string(key.Alt ? "alt " : "") + (key.AltHeld ? "alt-held " : "") + "key " +
                        std::to_string(key.Key));
    }
    int IndexOf(const TOutput& output) const
    {
        for (size_t i = 0; i < Outputs.All().size(); ++i)
            if (Outputs.All()[i].get() == &output)
                return int(i);
        return -1;
    }
    std::vector<std::string> TakeHeard() { return std::exchange(Heard, {}); }

    std::vector<std::string> Heard;
    TProxy<wl_compositor> Compositor;
    TProxy<wl_shm> Shm;
    wl_surface* Mine = nullptr;
    TSeats Seats;
    TOutputs Outputs{*this};
};

class WaylandClient : public ::testing::Test {
protected:
    // Round trips while the compositor serves: each one takes the client a
    // step further (the globals, then what they tell at once, then what
    // the client asked for in answer).
    void Exchange(TWaylandConnection& connection, int rounds = 1)
    {
        Server.Serving([&] {
            for (int i = 0; i < rounds; ++i)
                ASSERT_TRUE(connection.Roundtrip());
        });
    }

    TFakeCompositor Server;
    TScopedEnv Socket{"WAYLAND_SOCKET", Server.ClientSocket()};
    TWaylandConnection Connection;
};

} // namespace

TEST_F(WaylandClient, OutputsAreToldWhenDescribedAndWhenGone)
{
    Server.AddOutput(3, 0, 0, 2);
    const int old = Server.AddOutput(1, 800, 0, 1); // tells no scale, nor when it is done
    Server.AddOutput(3, 1600, 0, 0);
    TClient client(TSeatDevices::Pointer);
    ASSERT_TRUE(Connection.Connected());
    Connection.Listen(client);
    Exchange(Connection, 2);
    // The old one at once; the others on their done events.
    EXPECT_EQ(client.TakeHeard(), (std::vector<std::string>{"done 1", "done 0", "done 2"}));
    const auto& outputs = client.Outputs.All();
    ASSERT_EQ(outputs.size(), 3u);
    EXPECT_LT(outputs[0]->Name(), outputs[1]->Name());
    EXPECT_LT(outputs[1]->Name(), outputs[2]->Name());
    const int32_t places[][2] = {{0, 2}, {800, 1}, {1600, 1}}; // a scale of 0 is taken as 1
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(outputs[i]->Known()) << i;
        EXPECT_EQ(outputs[i]->X(), places[i][0]) << i;
        EXPECT_EQ(outputs[i]->Scale(), places[i][1]) << i;
    }

    Server.Rescale(0, 3);
    Exchange(Connection);
    EXPECT_EQ(client.TakeHeard(), std::vector<std::string>{"done 0"});
    EXPECT_EQ(outputs[0]->Scale(), 3);

    Server.RemoveGlobal(old);
    Exchange(Connection);
    EXPECT_EQ(client.TakeHeard(), std::vector<std::string>{"removed 1"});
    ASSERT_EQ(outputs.size(), 2u);
    EXPECT_EQ(outputs[1]->X(), 1600);
    EXPECT_FALSE(client.Outputs.Remove(12345));
}

// Devices come and go with the seat's capabilities; a keyboard only for a
// user who listens to one.
TEST_F(WaylandClient, SeatsTakeTheDevicesTheirUserListensTo)
{
    constexpr uint32_t Both = WL_SEAT_CAPABILITY_POINTER | WL_SEAT_CAPABILITY_KEYBOARD;
    const int seat = Server.AddSeat(Both);
    TClient client(TSeatDevices::PointerAndKeyboard);
    Connection.Listen(client);
    Exchange(Connection, 3); // the seat, its capabilities, its devices
    EXPECT_EQ(client.Seats.Count(), 1u);
    EXPECT_EQ(Server.Pointers(), 1);
    EXPECT_EQ(Server.Keyboards(), 1);

    struct {
        uint32_t Capabilities;
        int Pointers, Keyboards;
    } steps[] = {{WL_SEAT_CAPABILITY_KEYBOARD, 0, 1}, {0, 0, 0}, {Both, 1, 1}, {WL_SEAT_CAPABILITY_POINTER, 1, 0}};
    for (const auto& step : steps) {
        Server.SetCapabilities(seat, step.Capabilities);
        Exchange(Connection, 2);
        EXPECT_EQ(Server.Pointers(), step.Pointers) << "capabilities " << step.Capabilities;
        EXPECT_EQ(Server.Keyboards(), step.Keyboards) << "capabilities " << step.Capabilities;
    }

    // A user of the pointer alone gets no keyboard.
    TFakeCompositor otherServer;
    otherServer.AddSeat(Both);
    TScopedEnv socket("WAYLAND_SOCKET", otherServer.ClientSocket());
    TWaylandConnection other;
    TClient pointerOnly(TSeatDevices::Pointer);
    other.Listen(pointerOnly);
    otherServer.Serving([&] {
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(other.Roundtrip());
    });
    EXPECT_EQ(otherServer.Pointers(), 1);
    EXPECT_EQ(otherServer.Keyboards(), 0);

    Server.RemoveGlobal(seat);
    Exchange(Connection);
    EXPECT_EQ(client.Seats.Count(), 0u);
}

// Keys through the seat's own keymap: which is Alt, and which come while
// Alt is held.
TEST_F(WaylandClient, KeysAreToldWithTheirAltFacts)
{
    Server.AddSeat(WL_SEAT_CAPABILITY_KEYBOARD);
    TClient client(TSeatDevices::PointerAndKeyboard);
    Connection.Listen(client);
    Exchange(Connection, 3); // the seat, its keyboard, its keymap
    Server.Key(KEY_A);
    Server.Key(KEY_LEFTALT);
    Server.Modifiers(Server.HeldModifier(XKB_MOD_NAME_ALT));
    Server.Key(KEY_TAB);
    Server.Modifiers(0);
    Server.Key(KEY_Q);
    Exchange(Connection);
    EXPECT_EQ(client.TakeHeard(), (std::vector<std::string>{"key 30", "alt key 56", "alt-held key 15", "key 16"}));
}

// The pointer over the user's own surface: no cursor there, and followed
// until it leaves; over another surface it is none of theirs.
TEST_F(WaylandClient, PointersAreHiddenAndFollowedOverTheUsersSurfaces)
{
    Server.AddSurfaces();
    Server.AddSeat(WL_SEAT_CAPABILITY_POINTER);
    TClient client(TSeatDevices::Pointer);
    Connection.Listen(client);
    Exchange(Connection, 2);
    ASSERT_TRUE(client.Compositor);
    client.Mine = wl_compositor_create_surface(client.Compositor.get());
    wl_surface* other = wl_compositor_create_surface(client.Compositor.get());
    Exchange(Connection);

    // A round trip for the events, one for the client's answers.
    Server.Enter(IdOf(other), 3, 4);
    Server.Motion(5, 6);
    Exchange(Connection, 2);
    EXPECT_TRUE(client.TakeHeard().empty());
    EXPECT_EQ(Server.CursorsHidden(), 0);

    Server.Leave(IdOf(other));
    Server.Enter(IdOf(client.Mine), 10.5, 20);
    Server.Motion(11, 21.25);
    Server.Leave(IdOf(client.Mine));
    Server.Motion(50, 50);
    Exchange(Connection, 2);
    EXPECT_EQ(client.TakeHeard(), (std::vector<std::string>{"at 10.5,20", "at 11,21.25"}));
    EXPECT_EQ(Server.CursorsHidden(), 1);
    wl_surface_destroy(other);
    wl_surface_destroy(client.Mine);
}

// On a display somebody else owns: the globals are learnt on a queue of
// our own, which the owner's dispatching leaves alone, then the seats and
// the registry go to the owner's queue, where its dispatching runs them.
TEST_F(WaylandClient, SeatsOnABorrowedDisplayGoToItsOwnersQueue)
{
    Server.AddSurfaces();
    Server.AddSeat(WL_SEAT_CAPABILITY_POINTER);
    TClient client(TSeatDevices::Pointer);
    wl_display* owner = Connection.Display(); // stands for Qt's
    {
        TWaylandConnection borrowed(owner);
        borrowed.Listen(client);
        Server.Serving([&] { ASSERT_GE(wl_display_roundtrip(owner), 0); });
        EXPECT_EQ(client.Seats.Count(), 0u) << "the owner's dispatching ran ours";
        Exchange(borrowed, 2);
        ASSERT_EQ(client.Seats.Count(), 1u);
        ASSERT_EQ(Server.Pointers(), 1);
        client.Seats.MoveToQueue(nullptr);
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(client.Compositor.get()), nullptr);
        borrowed.UseDefaultQueue();

        client.Mine = wl_compositor_create_surface(client.Compositor.get());
        Server.Serving([&] { ASSERT_GE(wl_display_roundtrip(owner), 0); });
        Server.Enter(IdOf(client.Mine), 1, 2);
        Server.Serving([&] {
            for (int i = 0; i < 2; ++i)
                ASSERT_GE(wl_display_roundtrip(owner), 0);
        });
        EXPECT_EQ(client.TakeHeard(), std::vector<std::string>{"at 1,2"});
        EXPECT_EQ(Server.CursorsHidden(), 1);
    }
    // The borrowed connection left the display to its owner.
    EXPECT_FALSE(Connection.Failed());
    Server.Serving([&] { EXPECT_GE(wl_display_roundtrip(owner), 0); });
    wl_surface_destroy(client.Mine);
}

class WaylandBuffers : public WaylandClient {
protected:
    void SetUp() override
    {
        Connection.Listen(Client);
        Exchange(Connection);
        ASSERT_TRUE(Client.Shm);
    }
    // The pixels of Damage, on a W x H surface.
    static std::set<std::pair<int, int>> Pixels(const TDamage& damage)
    {
        std::set<std::pair<int, int>> pixels;
        damage.ForEach([&](const TRect& r) {
            for (int y = r.Top; y < r.Bottom; ++y)
                for (int x = r.Left; x < r.Right; ++x)
                    pixels.insert({x, y});
        });
        return pixels;
    }
    static std::set<std::pair<int, int>> Pixels(std::initializer_list<TRect> rects)
    {
        TDamage damage;
        for (const TRect& r : rects)
            damage.Add(r);
        return Pixels(damage);
    }

    TClient Client{TSeatDevices::Pointer};
};

// Two take turns, a third while both are busy, none beyond; a released one
// is free again, and its release is told.
TEST_F(WaylandBuffers, AFreeBufferIsOneTheCompositorDoesNotHold)
{
    TBufferPool pool(Client.Shm.get());
    int released = 0;
    pool.OnReleased = [&] { ++released; };
    TShmBuffer* a = pool.FreeBuffer(16, 8);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(pool.FreeBuffer(16, 8), a) << "a buffer never attached is still free";
    a->Attached();
    TShmBuffer* b = pool.FreeBuffer(16, 8);
    ASSERT_NE(b, nullptr);
    b->Attached();
    TShmBuffer* c = pool.FreeBuffer(16, 8);
    ASSERT_NE(c, nullptr);
    c->Attached();
    EXPECT_EQ(std::set<TShmBuffer*>({a, b, c}).size(), 3u);
    EXPECT_EQ(pool.FreeBuffer(16, 8), nullptr) << "a fourth buffer";

    Exchange(Connection);
    Server.ReleaseBuffer(IdOf(b->Buffer()));
    Exchange(Connection);
    EXPECT_EQ(released, 1);
    EXPECT_FALSE(b->Busy());
    EXPECT_EQ(pool.FreeBuffer(16, 8), b);
    EXPECT_TRUE(pool.OfSize(16, 8));
    EXPECT_FALSE(pool.OfSize(16, 9));
}

// A new buffer misses everything; a filled one, what changed since.
TEST_F(WaylandBuffers, EachBufferMissesWhatChangedSinceItWasFilled)
{
    TBufferPool pool(Client.Shm.get());
    TShmBuffer* a = pool.FreeBuffer(16, 8);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(Pixels(a->Missed), Pixels({{0, 0, 16, 8}}));
    a->Missed.Clear(); // filled
    a->Attached();
    pool.Miss({2, 2, 6, 4});
    TShmBuffer* b = pool.FreeBuffer(16, 8);
    ASSERT_NE(b, nullptr);
    pool.Miss({4, 3, 10, 6});
    EXPECT_EQ(Pixels(a->Missed), Pixels({{2, 2, 6, 4}, {4, 3, 10, 6}}));
    EXPECT_EQ(Pixels(b->Missed), Pixels({{0, 0, 16, 8}}));
}

// The pixels are the compositor's to read, black at first.
TEST_F(WaylandBuffers, PixelsAreSharedWithTheCompositor)
{
    TBufferPool pool(Client.Shm.get());
    TShmBuffer* a = pool.FreeBuffer(4, 2);
    ASSERT_NE(a, nullptr);
    Exchange(Connection);
    EXPECT_EQ(Server.FirstPixel(IdOf(a->Buffer())), 0u);
    a->Pixels()[0] = 0x00ff8040;
    EXPECT_EQ(Server.FirstPixel(IdOf(a->Buffer())), 0x00ff8040u);
}

// Retired buffers: a free one goes at once, a busy one when the compositor
// lets go of it, without a word to the pool's user.
TEST_F(WaylandBuffers, RetiredBuffersGoOnceReleased)
{
    TBufferPool pool(Client.Shm.get());
    int released = 0;
    pool.OnReleased = [&] { ++released; };
    TShmBuffer* busy = pool.FreeBuffer(16, 8);
    busy->Attached();
    TShmBuffer* free = pool.FreeBuffer(16, 8);
    ASSERT_NE(free, busy);
    const uint32_t busyId = IdOf(busy->Buffer()), freeId = IdOf(free->Buffer());
    Exchange(Connection);
    ASSERT_TRUE(Server.HasBuffer(busyId));
    ASSERT_TRUE(Server.HasBuffer(freeId));

    pool.Retire();
    EXPECT_TRUE(pool.Empty());
    EXPECT_EQ(pool.Retired(), 1u);
    Exchange(Connection);
    EXPECT_FALSE(Server.HasBuffer(freeId));
    EXPECT_TRUE(Server.HasBuffer(busyId));

    Server.ReleaseBuffer(busyId);
    Exchange(Connection, 2); // the release, then the client's destroy
    EXPECT_EQ(pool.Retired(), 0u);
    EXPECT_FALSE(Server.HasBuffer(busyId));
    EXPECT_EQ(released, 0);
}
