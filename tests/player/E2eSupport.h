// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the end-to-end tests of the player share: a private X server, an
// album packed onto the real player, a settings file, the player started as
// a child process, the screen read back, and input sent with xdotool.
#include "album/AlbumBrowser.h"
#include "album/AlbumContainer.h"
#include "platform/raster/Bitmap.h"
#include "tests/support/AlbumFile.h"
#include "tests/support/JpegFixture.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitFor.h"
#include "tests/support/XvfbServer.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <pwd.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace lf::test {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

inline std::string PlayerPath() { return LUMENFOLD_PLAYER; }

// Photos with distinct content, sizes and proportions.
inline std::vector<uint8_t> TestPhoto(int index, int32_t w, int32_t h)
{
    TJpegOptions o;
    o.Width = w;
    o.Height = h;
    return EncodeJpeg(o, [=](int32_t y, uint8_t* rgb) {
        for (int32_t x = 0; x < w; ++x) {
            rgb[3 * x + 0] = uint8_t(index == 0 ? 200 : index == 1 ? x * 255 / w : 40);
            rgb[3 * x + 1] = uint8_t(index == 1 ? 90 : y * 255 / h);
            rgb[3 * x + 2] = uint8_t(index == 2 ? 220 - y * 100 / h : 60 + (x / 40 % 2) * 100);
        }
    });
}

// The player with an album of Photos and Effects appended.
// With Music, the album also carries a music block of those bytes (".mid");
// Presentation is stored as the album's options.
inline std::string PackAlbum(const std::string& dir, const std::vector<std::vector<uint8_t>>& photos,
                             const std::vector<uint8_t>& effects, const std::vector<uint8_t>& music = {},
                             const TPresentation& presentation = {})
{
    std::ifstream in(PlayerPath(), std::ios::binary);
    std::vector<uint8_t> player((std::istreambuf_iterator<char>(in)), {});
    std::string path = dir + "/Album.scr";
    WriteAlbumFile(path, std::move(player),
                   {.Photos = photos,
                    .Music = music,
                    .Effects = effects,
                    .GeneratorName = "test",
                    .GeneratorMaker = "test",
                    .Presentation = presentation});
    fs::permissions(path, fs::perms::owner_all);
    return path;
}

inline void WriteSettings(const std::string& dir, int photoDelay, int effectDelay)
{
    std::ofstream(dir + "/Lumenfold ScreenSaver.INI")
        << "[ScreenSaver]\nPhotoDelay=" << photoDelay << "\nEffectDelay=" << effectDelay << "\nPlay Sound=0\n";
}

// The fitted photo exactly as the player computes it.
inline void FittedPhoto(const std::string& album, int32_t w, int32_t h, int index, TBitmap& out)
{
    TScreenBrowser browser(album, w, h);
    browser.GoTo(index);
    browser.AssignPhotoTo(&out);
}

// Qt's Wayland platform loads Mesa's EGL driver at start-up even for
// windows that never draw with it (the show's are painted into shared
// memory), and the driver, unloaded at exit, leaves allocations behind that
// the leak checker can only name "<unknown module>", out of any
// suppression's reach. The tests' Wayland clients run without it.
inline void NoWaylandEgl() { setenv("QT_WAYLAND_CLIENT_BUFFER_INTEGRATION", "none", 0); }

class TPlayer {
public:
    // Env: further variables for the player, set after the defaults.
    // InChild, when given, runs in the child right before the exec (after
    // stderr went to the capture file): to close descriptors or set limits.
    TPlayer(const std::string& exe, const std::vector<std::string>& args, const std::string& display,
            const std::string& configDir, const std::vector<std::pair<std::string, std::string>>& env = {},
            const std::function<void()>& inChild = {})
    {
        FPid = fork();
        if (FPid == 0) {
            if (display.empty())
                unsetenv("DISPLAY");
            else
                setenv("DISPLAY", display.c_str(), 1);
            unsetenv("WAYLAND_DISPLAY");
            setenv("XDG_CONFIG_HOME", configDir.c_str(), 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            setenv("LUMENFOLD_UNATTENDED", "1", 1);
            unsetenv("QT_QPA_PLATFORM");
            NoWaylandEgl();
            for (const auto& [name, value] : env)
                setenv(name.c_str(), value.c_str(), 1);
            if (!freopen(FErr.c_str(), "w", stderr))
                _exit(126);
            std::vector<char*> argv{const_cast<char*>(exe.c_str())};
            for (const auto& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            if (inChild)
                inChild();
            execv(exe.c_str(), argv.data());
            _exit(127);
        }
    }
    ~TPlayer()
    {
        if (FPid > 0 && !FExit) {
            kill(FPid, SIGKILL);
            waitpid(FPid, nullptr, 0);
        }
    }
    // The exit code once the process has ended within Timeout, else nothing.
    std::optional<int> WaitExit(std::chrono::milliseconds timeout)
    {
        auto end = Clock::now() + timeout;
        while (!FExit) {
            int status;
            if (waitpid(FPid, &status, WNOHANG) == FPid)
                FExit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            else if (Clock::now() > end)
                break;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return FExit;
    }
    bool Running() { return !WaitExit(std::chrono::milliseconds(0)); }
    std::string Stderr()
    {
        std::ifstream in(FErr);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    pid_t Pid() const { return FPid; }

private:
    TTempFolder FErrFolder{"lf-e2e"};
    std::string FErr = FErrFolder.File("stderr");
    pid_t FPid = -1;
    std::optional<int> FExit;
};

class TScreen {
public:
    explicit TScreen(const std::string& display)
    {
        C = xcb_connect(display.c_str(), nullptr);
        Root = xcb_setup_roots_iterator(xcb_get_setup(C)).data;
    }
    ~TScreen() { xcb_disconnect(C); }

    // Reads a window (the root by default) into Out as 0xRRGGBB.
    bool Grab(TBitmap& out, uint32_t window = 0)
    {
        if (!window)
            window = Root->root;
        auto* g = xcb_get_geometry_reply(C, xcb_get_geometry(C, window), nullptr);
        if (!g)
            return false;
        uint16_t w = g->width, h = g->height;
        free(g);
        auto* img =
            xcb_get_image_reply(C, xcb_get_image(C, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, w, h, ~0u), nullptr);
        if (!img)
            return false;
        out.SetSize(w, h);
        const auto* d = reinterpret_cast<const uint32_t*>(xcb_get_image_data(img));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                out.ScanLine(y)[x] = d[size_t(y) * w + size_t(x)] & 0xFFFFFF;
        free(img);
        return true;
    }

    uint32_t MakeWindow(uint16_t w, uint16_t h, int16_t x = 30, int16_t y = 30)
    {
        uint32_t id = xcb_generate_id(C);
        uint32_t values[] = {Root->white_pixel};
        xcb_create_window(C, XCB_COPY_FROM_PARENT, id, Root->root, x, y, w, h, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          Root->root_visual, XCB_CW_BACK_PIXEL, values);
        xcb_map_window(C, id);
        Sync();
        return id;
    }
    void Resize(uint32_t id, uint16_t w, uint16_t h)
    {
        uint32_t values[] = {w, h};
        xcb_configure_window(C, id, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
        Sync();
    }
    void Destroy(uint32_t id)
    {
        xcb_destroy_window(C, id);
        Sync();
    }
    void Sync() { free(xcb_get_input_focus_reply(C, xcb_get_input_focus(C), nullptr)); }

    xcb_connection_t* C;
    xcb_screen_t* Root;
};

inline bool Same(const TBitmap& a, const TBitmap& b)
{
    if (a.Width() != b.Width() || a.Height() != b.Height())
        return false;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (a.Pixel(x, y) != b.Pixel(x, y))
                return false;
    return true;
}

// No pixel of the host window's own background (white) is left.
inline bool Covered(const TBitmap& a)
{
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (a.Pixel(x, y) == 0xFFFFFF)
                return false;
    return !a.Empty();
}

inline std::string HexId(uint32_t id)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%x", id);
    return buf;
}

inline bool AllBlack(const TBitmap& a)
{
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (a.Pixel(x, y))
                return false;
    return true;
}

inline int Xdotool(const std::string& display, const std::string& args)
{
    return std::system(("DISPLAY=" + display + " xdotool " + args).c_str());
}

// Waits until the error box holds the keyboard focus, so that a key goes to it.
inline bool BoxHasFocus(const std::string& display, std::chrono::milliseconds timeout)
{
    using namespace std::chrono_literals;
    return WaitFor(
        [&] {
            FILE* out =
                popen(("DISPLAY=" + display + " xdotool getwindowfocus getwindowname 2>/dev/null").c_str(), "r");
            if (!out)
                return false;
            char name[256] = {};
            bool got = std::fgets(name, sizeof name, out) != nullptr;
            pclose(out);
            return got && std::string(name) == "Lumenfold\n";
        },
        timeout, 20ms);
}

// Waits until a visible window of that name (a regular expression) exists.
inline bool WindowShows(const std::string& display, const std::string& name, int timeoutSeconds)
{
    return std::system(("DISPLAY=" + display + " timeout " + std::to_string(timeoutSeconds) +
                        " xdotool search --sync --onlyvisible --name '" + name + "' >/dev/null 2>&1")
                           .c_str()) == 0;
}

// Who runs a screen-saver daemon in a test: the test's own user, or, as
// root (xscreensaver runs no hacks as root), an unprivileged user of its
// own, made when missing. False when none could be had.
inline bool DaemonUser(uid_t& uid, gid_t& gid)
{
    constexpr const char* TestUser = "lumenfold-e2e";
    if (geteuid() != 0) {
        uid = geteuid();
        gid = getegid();
        return true;
    }
    if (!getpwnam(TestUser))
        std::system((std::string("useradd --system --user-group --no-create-home --home-dir /nonexistent "
                                 "--shell /usr/sbin/nologin ") +
                     TestUser + " >/dev/null 2>&1")
                        .c_str());
    const passwd* user = getpwnam(TestUser);
    if (!user)
        return false;
    uid = user->pw_uid;
    gid = user->pw_gid;
    return true;
}

// The frame of a test of one mode: a private X server with a screen of
// Width x Height (24 bits), a folder of its own (removed afterwards), and
// the screen to read back. W and H are the screen's size, the size the
// player fits the photos to. A derived SetUp calls this one first and
// stops if it failed.
class TE2eTest : public ::testing::Test {
protected:
    TE2eTest(int width, int height)
        : W(width), H(height), Server(std::to_string(width) + "x" + std::to_string(height) + "x24")
    {}
    void SetUp() override
    {
        ASSERT_TRUE(Server.Running());
        Screen = std::make_unique<TScreen>(Server.Display());
    }

    // Polls the window (the root by default) until Want shows, or Timeout
    // passes.
    bool WaitFor(uint32_t window, const TBitmap& want, std::chrono::milliseconds timeout)
    {
        TBitmap shot;
        return test::WaitFor([&] { return Screen->Grab(shot, window) && Same(shot, want); }, timeout);
    }
    bool WaitFor(const TBitmap& want, std::chrono::milliseconds timeout) { return WaitFor(0, want, timeout); }

    const int W, H;
    TXvfbServer Server;
    TTempFolder Folder{"lf-e2e"};
    std::string Dir = Folder.Path();
    std::unique_ptr<TScreen> Screen;
};

} // namespace lf::test
