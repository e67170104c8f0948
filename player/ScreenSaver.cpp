// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/ScreenSaver.h"

#include "platform/qt/ErrorBox.h"
#include "platform/core/InstanceMarker.h"
#include "platform/qt/QtMainLoop.h"
#include "platform/core/SysUtils.h"
#include "settings/OptionDialog.h"
#include "platform/x11/X11Window.h"
#include "player/AlbumSource.h"
#include "surfaces/x11/HostWindow.h"
#include "surfaces/x11/HostedShow.h"
#include "surfaces/wayland/FullScreenShow.h"
#include "surfaces/wayland/LayerShow.h"
#include "surfaces/x11/PreviewThread.h"
#include "player/ProcessGuards.h"
#include "surfaces/x11/ShowWindow.h"
#include "player/Termination.h"
#include "player/Usage.h"

#include <QApplication>
#include <QDir>
#include <QLibraryInfo>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <type_traits>

#include <cstdio>
#include <exception>
#include <stdexcept>

namespace lf {

// Qt ends the process from inside its constructor when it cannot reach a
// display (an unset DISPLAY, or one that no server answers); say it plainly
// instead. A display that goes away after this check is caught as Qt gives
// up (GuardDisplayConnection).
static bool HaveDisplay()
{
    const char* display = std::getenv("DISPLAY");
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    bool x11 = display && *display;
    if (platform && *platform && std::string(platform).rfind("xcb", 0) != 0)
        return true; // another platform of Qt's: it speaks for itself
    if (!x11 && !(wayland && *wayland)) {
        std::fprintf(stderr, "lumenfold: no display to show on (DISPLAY is not set)\n");
        return false;
    }
    if (x11 && !X11DisplayReachable(display) && !(wayland && *wayland && !platform)) {
        SayCannotOpenDisplay(display);
        return false;
    }
    return true;
}

static bool NonEmpty(const char* value) { return value && *value; }

// The compositor's socket answers: $WAYLAND_DISPLAY, a name in
// $XDG_RUNTIME_DIR or an absolute path, as libwayland reads it.
static bool WaylandReachable()
{
    const char* name = std::getenv("WAYLAND_DISPLAY");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!NonEmpty(name))
        return false;
    std::string path = name[0] == '/' ? std::string(name) : std::string(runtime ? runtime : "") + "/" + name;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return false;
    path.copy(address.sun_path, path.size());
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    bool ok = fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0)
        close(fd);
    return ok;
}

static bool HaveQtWayland()
{
    QDir platforms(QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms");
    return !platforms.entryList({"libqwayland*.so"}, QDir::Files).isEmpty();
}

// Under a Wayland session an X11 client gets no keyboard the compositor does
// not give it, and XWayland gives it none while the focus is on a Wayland
// window: the keys meant to end the show would go to that window. The show
// runs as a Wayland client there, whatever QT_QPA_PLATFORM asks for, or not
// at all.
static bool ChooseShowPlatform()
{
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (NonEmpty(platform) && std::string(platform).rfind("xcb", 0) != 0)
        return true; // another platform of Qt's, chosen on purpose
    if (!WaylandReachable())
        return true;
    if (!HaveQtWayland()) {
        std::fprintf(stderr,
                     "lumenfold: a Wayland session needs Qt's Wayland platform for the show (the "
                     "qt6-wayland package); it does not play without the keyboard\n");
        return false;
    }
    if (NonEmpty(platform))
        std::fprintf(stderr, "lumenfold: a Wayland session: the show runs natively, not through %s\n", platform);
    qputenv("QT_QPA_PLATFORM", "wayland");
    return true;
}

int RunConfigure(int argc, char** argv)
{
    if (!HaveDisplay())
        return 1;
    QApplication app(argc, argv);
    WatchTermination();
    try {
        // No owner window: the dialog is the main window, and closing it
        // (OK, Cancel, Escape or the close button) ends the loop.
        TdlgOption dlgOption;
        OnTermination([&] { dlgOption.reject(); });
        dlgOption.show();
        return app.exec();
    } catch (const std::exception& e) {
        ShowErrorBox(e.what()); // while the application can still show it
        return 1;
    }
}

// The show on surfaces of our own on the overlay layer, where the
// compositor offers the layer shell; LUMENFOLD_NO_LAYER_SHELL=1 keeps to
// the show window's full-screen states, as on a compositor without it.
static int RunLayerShow(TLayerShow& layers)
{
    try {
        layers.Play(AlbumFileName(), TShowSettings::Load());
    } catch (const std::exception& e) {
        ShowErrorBox(e.what());
        return 1;
    }
    OnTermination([&] { layers.EndShow(); });
    if (TerminationRequested() || layers.Closing())
        return 0;
    int code = qApp->exec();
    return layers.ExitCode() ? layers.ExitCode() : code;
}

// The full-screen show window until it closes.
template <typename TWindow>
static int RunShowWindow(QApplication& app)
{
    std::unique_ptr<TWindow> window;
    try {
        window = std::make_unique<TWindow>(AlbumFileName(), TShowSettings::Load());
    } catch (const std::exception& e) {
        // Without its browser the show cannot go on: say why and end.
        ShowErrorBox(e.what());
        return 1;
    }
    OnTermination([&] { window->EndShow(); });
    if (TerminationRequested())
        return 0; // stopped while the window was being made: it is closed already
    window->Open();
    // The show can end inside show() itself (a termination signal while an
    // error of FormShow is on the screen): no close would then end the loop.
    if (window->Closing())
        return 0;
    int code = app.exec();
    if constexpr (std::is_same_v<TWindow, TfmMain>)
        if (window->KeyboardRefused())
            code = 1;
    window.reset(); // stops and waits for the pacing thread if still running
    return code;
}

int RunShow(int argc, char** argv)
{
    if (!ChooseShowPlatform() || !HaveDisplay())
        return 1;
    QApplication app(argc, argv);
    InstallQtMainLoop();
    WatchTermination();
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return RunShowWindow<TfmMain>(app);
    if (qEnvironmentVariable("LUMENFOLD_NO_LAYER_SHELL") != QLatin1String("1")) {
        TLayerShow layers;
        if (layers.Available())
            return RunLayerShow(layers);
    }
    return RunShowWindow<TFullScreenShow>(app);
}

int RunPreview(int argc, char** argv, const std::vector<std::string>& args)
{
    // The error box needs an application object; without a display there is
    // no host window either, and errors go to stderr alone.
    std::unique_ptr<QApplication> app;
    if (const char* display = std::getenv("DISPLAY"); display && *display) {
        if (!HaveDisplay())
            return 1;
        app = std::make_unique<QApplication>(argc, argv);
    }
    if (app) {
        InstallQtMainLoop();
        WatchTermination();
    }
    int32_t wnd = 0;
    try {
        // One preview per display: a pane on another display is another host's.
        const char* display = std::getenv("DISPLAY");
        TInstanceMarker marker(PreviewMarkerName, display ? display : "");
        if (marker.AlreadyExists())
            return 0; // another preview runs: leave its window alone
        wnd = StrToInt(args.size() > 1 ? args[1] : std::string());
        // Nothing would show: say why once (the exit code stays a quiet end).
        if (!app) {
            std::fprintf(stderr, "lumenfold: the preview draws into an X11 host's window, and DISPLAY is not set\n");
            return 0;
        }
        if (!TX11Window(uint32_t(wnd)).Exists()) {
            std::fprintf(stderr, "lumenfold: no window 0x%x to preview in\n", uint32_t(wnd));
            return 0;
        }
        TPreviewThread thread(uint32_t(wnd), AlbumFileName(), TerminationRequested);
        thread.WaitFor();
        return 0;
    } catch (const std::exception& e) {
        // The box goes with the host's window: nobody is left to answer it.
        std::unique_ptr<THostWindow> host;
        if (app && wnd != 0) {
            host =
                std::make_unique<THostWindow>(std::make_unique<TX11Window>(uint32_t(wnd)), [](const TX11Event& event) {
                    if (event.Kind == TX11Event::Destroyed)
                        CloseErrorBoxes();
                });
            if (!host->Watched())
                CloseErrorBoxes(); // no such window (any longer)
        }
        ShowErrorBox(e.what());
        return 1;
    }
}

int RunHosted(int argc, char** argv, const std::vector<std::string>& args)
{
    // Nobody sits at a hosted show (the daemon judges activity): every
    // error goes to stderr, and one at start-up ends with exit code 1.
    auto fail = [](const std::string& message) {
        std::fprintf(stderr, "lumenfold: %s\n", message.c_str());
        return 1;
    };
    THostedTarget target;
    try {
        target = ChooseHostedTarget(args, std::getenv("XSCREENSAVER_WINDOW"));
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    const char* display = std::getenv("DISPLAY");
    // A Wayland session has no daemon's window to host the show, and
    // XWayland's root window is seen by nobody.
    bool wayland = NonEmpty(std::getenv("WAYLAND_DISPLAY"));
    if (wayland && (!NonEmpty(display) || target.Window == 0))
        return fail("hosted mode needs an X11 screen-saver daemon's window; on Wayland use /s");
    if (!NonEmpty(display))
        return fail("no display to show on (DISPLAY is not set)");
    auto window =
        target.Window ? std::make_unique<TX11Window>(target.Window) : std::make_unique<TX11Window>(TX11Window::TRoot{});
    if (!window->Connected())
        return fail(std::string("cannot open display '") + display + "'");
    if (!window->Exists()) {
        char id[16];
        std::snprintf(id, sizeof id, "0x%x", target.Window);
        return fail(std::string("no window ") + id + " to draw into");
    }
    // The show's own windows are never shown here; Qt serves the event loop
    // and the timers, and touches no display of its own.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    CloseErrorBoxes();
    InstallQtMainLoop();
    WatchTermination();
    std::unique_ptr<THostedShow> show;
    try {
        show = std::make_unique<THostedShow>(std::move(window), AlbumFileName(),
                                             target.Music ? TShowMusic::AsSettingsSay : TShowMusic::Silent);
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    if (!show->Valid())
        return fail(AlbumFileName() + " carries no album to show");
    OnTermination([&] {
        if (show)
            show->EndShow();
    });
    if (TerminationRequested())
        return 0;
    show->Start();
    int code = show->Closing() ? 0 : app.exec();
    show.reset(); // stops and waits for the pacing thread
    return code;
}

static int RunMode(int argc, char** argv, const std::vector<std::string>& args)
{
    // The application object is made by the mode that needs one: none and
    // preview open no window of ours and must run without a display.
    try {
        TSaverMode mode = ChooseMode(args);
        if (mode == TSaverMode::Help || mode == TSaverMode::Version) {
            std::fputs(mode == TSaverMode::Help ? UsageText().c_str() : VersionText().c_str(), stdout);
            return 0;
        }
        if (mode != TSaverMode::None) {
            std::string message;
            if (!EnoughDescriptors(message)) {
                std::fprintf(stderr, "lumenfold: %s\n", message.c_str());
                return 1;
            }
        }
        switch (mode) {
        case TSaverMode::Configure:
            return RunConfigure(argc, argv);
        case TSaverMode::Show:
            return RunShow(argc, argv);
        case TSaverMode::Preview:
            return RunPreview(argc, argv, args);
        case TSaverMode::Hosted:
            return RunHosted(argc, argv, args);
        case TSaverMode::None:
        case TSaverMode::Help:
        case TSaverMode::Version:
            return 0;
        }
        return 0;
    } catch (const std::exception& e) {
        ShowErrorBox(e.what());
        return 1;
    }
}

int RunScreenSaver(int argc, char** argv)
{
    IgnoreBrokenPipes();
    InstallTermination();
    GuardDisplayConnection();
    // --album FILE is taken off before the mode (and Qt) see the arguments:
    // a file named like an option of either must not be taken for one. A
    // file that cannot be played is refused on stderr in every mode, before
    // any window opens.
    TAlbumOption album;
    try {
        album = SplitAlbumOption(std::vector<std::string>(argv + std::min(argc, 1), argv + argc));
        if (album.Given)
            UseAlbumFile(album.File);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lumenfold: %s\n", e.what());
        return FinishTermination(1);
    }
    std::vector<char*> modeArgv(argv, argv + std::min(argc, 1));
    modeArgv.insert(modeArgv.end(), argv + std::min(argc, album.Given ? 3 : 1), argv + argc);
    modeArgv.push_back(nullptr);
    return FinishTermination(RunMode(int(modeArgv.size() - 1), modeArgv.data(), album.Rest));
}

} // namespace lf
