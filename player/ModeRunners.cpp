// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/ModeRunners.h"

#include "platform/core/InstanceMarker.h"
#include "platform/core/SysUtils.h"
#include "platform/qt/ErrorBox.h"
#include "platform/x11/X11Window.h"
#include "player/AlbumSource.h"
#include "player/DisplayChecks.h"
#include "player/ModeApplication.h"
#include "player/ProcessGuards.h"
#include "player/ScreenSaver.h"
#include "player/Termination.h"
#include "settings/OptionDialog.h"
#include "surfaces/wayland/FullScreenShow.h"
#include "surfaces/wayland/LayerShow.h"
#include "surfaces/x11/HostWindow.h"
#include "surfaces/x11/HostedShow.h"
#include "surfaces/x11/PreviewThread.h"
#include "surfaces/x11/ShowWindow.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>

namespace lf {

namespace {

// The steps of a full-screen show window: made by Make, opened, ended by
// its own end.
template <typename TWindow>
TModeSteps WindowSteps(std::unique_ptr<TWindow>& window)
{
    return {.Make = [&window] { window = std::make_unique<TWindow>(AlbumFileName(), TShowSettings::Load()); },
            .Open = [&window] { window->Open(); },
            .End = [&window] { window->EndShow(); },
            .Ended = [&window] { return window->Closing(); }};
}

// The show on a Wayland compositor: on surfaces of our own on the overlay
// layer where the compositor offers the layer shell, else in full-screen
// windows; LUMENFOLD_NO_LAYER_SHELL=1 keeps to the windows, as on a
// compositor without it.
int RunWaylandShow(TModeApplication& app)
{
    if (qEnvironmentVariable("LUMENFOLD_NO_LAYER_SHELL") != QLatin1String("1")) {
        TLayerShow layers;
        if (layers.Available())
            return app.Run({.Make = [&] { layers.Play(AlbumFileName(), TShowSettings::Load()); },
                            .End = [&] { layers.EndShow(); },
                            .Ended = [&] { return layers.Closing(); },
                            .Finish = [&](int code) { return layers.ExitCode() ? layers.ExitCode() : code; }});
    }
    std::unique_ptr<TFullScreenShow> window;
    return app.Run(WindowSteps(window));
}

} // namespace

int RunConfigure(int argc, char** argv)
{
    if (!HaveDisplay())
        return 1;
    TModeApplication app(argc, argv);
    // No owner window: the dialog is the main window, and closing it (OK,
    // Cancel, Escape or the close button) ends the loop.
    std::unique_ptr<TdlgOption> dlgOption;
    return app.Run({.Make = [&] { dlgOption = std::make_unique<TdlgOption>(); },
                    .Open = [&] { dlgOption->show(); },
                    .End = [&] { dlgOption->reject(); }});
}

int RunShow(int argc, char** argv)
{
    if (!ChooseShowPlatform() || !HaveDisplay())
        return 1;
    TModeApplication app(argc, argv);
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return RunWaylandShow(app);
    // Without its browser the show cannot go on: the error box says why.
    std::unique_ptr<TfmMain> fmMain;
    TModeSteps steps = WindowSteps(fmMain);
    steps.Finish = [&](int code) { return fmMain->KeyboardRefused() ? 1 : code; };
    return app.Run(steps);
}

int RunPreview(int argc, char** argv, const std::vector<std::string>& args)
{
    // The error box needs an application object; without a display there is
    // no host window either, and errors go to stderr alone.
    std::optional<TModeApplication> app;
    if (const char* display = std::getenv("DISPLAY"); display && *display) {
        if (!HaveDisplay())
            return 1;
        app.emplace(argc, argv);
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
        // An error ends the preview's thread, and the preview with exit
        // code 0; memory that ran out is the start that failed.
        if (std::exception_ptr error = thread.FatalException()) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                if (RanShortOfMemory(e)) {
                    std::fprintf(stderr, "lumenfold: %s\n", StartupErrorText(e).c_str());
                    return 1;
                }
            } catch (...) {
            }
        }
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
        ReportStartupError(e);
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
        return fail(StartupErrorText(e));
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
    TModeApplication app(argc, argv);
    CloseErrorBoxes(); // from here on errors go to stderr as "lumenfold: ..."
    std::unique_ptr<THostedShow> show;
    auto make = [&] {
        TShowMusic music = target.Music ? TShowMusic::AsSettingsSay : TShowMusic::Silent;
        show = std::make_unique<THostedShow>(std::move(window), AlbumFileName(), music);
        if (!show->Valid())
            throw std::runtime_error(AlbumFileName() + " carries no album to show");
    };
    return app.Run({.Make = make,
                    .Open = [&] { show->Start(); },
                    .End = [&] { show->EndShow(); },
                    .Ended = [&] { return show->Closing(); }});
}

} // namespace lf
