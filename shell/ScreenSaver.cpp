#include "shell/ScreenSaver.h"

#include "platform/qt/ErrorBox.h"
#include "platform/core/InstanceMarker.h"
#include "platform/qt/QtMainLoop.h"
#include "platform/core/SysUtils.h"
#include "settings/OptionDialog.h"
#include "shell/PreviewThread.h"
#include "shell/ShowWindow.h"
#include "shell/Termination.h"

#include <QApplication>

#include <cstdlib>
#include <memory>

#include <cstdio>
#include <exception>

namespace lf {

// Qt ends the process from inside its constructor when it cannot reach a
// display; say it plainly instead.
static bool HaveDisplay()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (const char* v = std::getenv(name); v && *v)
            return true;
    std::fprintf(stderr, "lumenfold: no display to show on (DISPLAY is not set)\n");
    return false;
}

int RunConfigure(int argc, char** argv)
{
    if (!HaveDisplay())
        return 1;
    QApplication app(argc, argv);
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

int RunShow(int argc, char** argv)
{
    if (!HaveDisplay())
        return 1;
    QApplication app(argc, argv);
    InstallQtMainLoop();
    std::unique_ptr<TfmMain> fmMain;
    try {
        fmMain = std::make_unique<TfmMain>();
    } catch (const std::exception& e) {
        // Without its browser the show cannot go on: say why and end.
        ShowErrorBox(e.what());
        return 1;
    }
    OnTermination([&] { fmMain->EndShow(); });
    if (TerminationRequested())
        return 0; // stopped while the window was being made: it is closed already
    fmMain->show();
    // The show can end inside show() itself (a termination signal while an
    // error of FormShow is on the screen): no close would then end the loop.
    if (fmMain->FClosing)
        return 0;
    int code = app.exec();
    fmMain.reset(); // stops and waits for the pacing thread if still running
    return code;
}

int RunPreview(int argc, char** argv, const std::vector<std::string>& args)
{
    // The error box needs an application object; without a display there is
    // no host window either, and errors go to stderr alone.
    std::unique_ptr<QApplication> app;
    if (const char* display = std::getenv("DISPLAY"); display && *display)
        app = std::make_unique<QApplication>(argc, argv);
    if (app)
        InstallQtMainLoop();
    try {
        TInstanceMarker marker(PreviewMarkerName);
        if (marker.AlreadyExists())
            return 0; // another preview runs: leave its window alone
        int32_t wnd = StrToInt(args.size() > 1 ? args[1] : std::string());
        TPreviewThread thread(uint32_t(wnd), ExeName());
        thread.WaitFor();
        return 0;
    } catch (const std::exception& e) {
        ShowErrorBox(e.what());
        return 1;
    }
}

int RunScreenSaver(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    InstallTermination();
    // The application object is made by the mode that needs one: none and
    // preview open no window of ours and must run without a display.
    try {
        switch (ChooseMode(args)) {
        case TSaverMode::Configure:
            return RunConfigure(argc, argv);
        case TSaverMode::Show:
            return RunShow(argc, argv);
        case TSaverMode::Preview:
            return RunPreview(argc, argv, args);
        case TSaverMode::None:
            return 0;
        }
        return 0;
    } catch (const std::exception& e) {
        ShowErrorBox(e.what());
        return 1;
    }
}

} // namespace lf
