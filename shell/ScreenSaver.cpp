#include "shell/ScreenSaver.h"

#include "platform/ErrorBox.h"
#include "settings/OptionDialog.h"

#include <QApplication>

#include <cstdio>
#include <exception>

namespace lf {

TSaverMode ChooseMode(const std::vector<std::string>& args)
{
    if (args.empty())
        return TSaverMode::Configure;
    const std::string& a = args.front();
    auto upper = [&](size_t i) -> char {
        if (i >= a.size())
            return '\0';
        char c = a[i];
        return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
    };
    char c1 = upper(0), c2 = upper(1);
    if (c1 == 'C' || c2 == 'C')
        return TSaverMode::Configure;
    if (c1 == 'S' || c2 == 'S')
        return TSaverMode::Show;
    if (c1 == 'P' || c2 == 'P')
        return TSaverMode::Preview;
    return TSaverMode::None;
}

int RunConfigure(int argc, char** argv)
{
    QApplication app(argc, argv);
    try {
        // No owner window: the dialog is the main window, and closing it
        // (OK, Cancel, Escape or the close button) ends the loop.
        TdlgOption dlgOption;
        dlgOption.show();
        return app.exec();
    } catch (const std::exception& e) {
        ShowErrorBox(e.what()); // while the application can still show it
        return 1;
    }
}

int RunScreenSaver(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    // The application object is made by the mode that needs one: none and
    // preview open no window of ours and must run without a display.
    try {
        switch (ChooseMode(args)) {
        case TSaverMode::Configure:
            return RunConfigure(argc, argv);
        case TSaverMode::None:
            return 0;
        default:
            // The show window and the preview join here as they are built.
            std::fprintf(stderr, "lumenfold: this mode is not available in this build yet\n");
            return 0;
        }
    } catch (const std::exception& e) {
        ShowErrorBox(e.what());
        return 1;
    }
}

} // namespace lf
