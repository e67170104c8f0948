// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up: the album option taken off, the mode chosen and run, and the
// end by a termination signal.
#include "player/ScreenSaver.h"

#include "platform/qt/ErrorBox.h"
#include "player/AlbumSource.h"
#include "player/ModeRunners.h"
#include "player/ProcessGuards.h"
#include "player/Termination.h"
#include "player/Usage.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

namespace lf {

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
        ReportStartupError(e);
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
        std::fprintf(stderr, "lumenfold: %s\n", StartupErrorText(e).c_str());
        return FinishTermination(1);
    }
    std::vector<char*> modeArgv(argv, argv + std::min(argc, 1));
    modeArgv.insert(modeArgv.end(), argv + std::min(argc, album.Given ? 3 : 1), argv + argc);
    modeArgv.push_back(nullptr);
    return FinishTermination(RunMode(int(modeArgv.size() - 1), modeArgv.data(), album.Rest));
}

} // namespace lf
