// SPDX-License-Identifier: GPL-3.0-or-later
// lumenfold-saver: the idle service, and the setting of its album.
#include "saver/SaverApp.h"

#include "platform/core/SysUtils.h"

#include <cstdio>

// Parses the words, runs the one job they ask for and passes its result on as the exit code. A
// parse error ends with 2 before any job starts.
int main(int argc, char** argv)
{
    using namespace lf;
    TSaverArgsResult parsed = ParseSaverArgs(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.Error.empty()) {
        std::fprintf(stderr, "lumenfold-saver: %s\n%s", parsed.Error.c_str(), SaverUsage());
        return 2;
    }
    try {
        switch (parsed.Args.Action) {
        case TSaverAction::Help:
            std::fputs(SaverUsage(), stdout);
            return 0;
        case TSaverAction::Version:
            std::printf("lumenfold-saver %s\n", LUMENFOLD_VERSION);
            return 0;
        case TSaverAction::Choose:
            return ChooseAlbum(parsed.Args);
        case TSaverAction::Status:
            return PrintStatus(parsed.Args);
        case TSaverAction::Run:
            return RunService(parsed.Args);
        }
    } catch (const Exception& e) {
        // Exceptions of this type that a job lets through, such as a failed socketpair in
        // EndOnSignals, end here as one log line and exit code 1.
        SaverLog(e.what());
        return 1;
    }
    return 0;
}
