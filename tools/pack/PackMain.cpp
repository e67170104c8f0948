// SPDX-License-Identifier: GPL-3.0-or-later
// lumenfold-pack: appends an album (photos, music, the show's choices) to a
// copy of the player, or shows what a program file carries. The command
// line is read in tools/pack/PackArgs, packing is albumkit/Packer (what it
// tells is printed by tools/pack/PackReport) and the inspection
// tools/pack/Inspect.
#include "albumkit/OutputFile.h"
#include "albumkit/PackError.h"
#include "albumkit/Packer.h"
#include "albumkit/Printable.h"
#include "platform/core/SysUtils.h"
#include "tools/pack/Inspect.h"
#include "tools/pack/PackArgs.h"
#include "tools/pack/PackReport.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace lf::pack;

int main(int argc, char** argv)
{
    try {
        TCommand command = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
        switch (command.Kind) {
        case TCommand::Help:
            std::fputs(Usage, stdout);
            return 0;
        case TCommand::Inspect:
            return Inspect(command.InspectPath, command.Json);
        case TCommand::Pack: {
            RemoveOutputOnSignals();
            StartImageLibrary(argv[0]);
            TPackReport report;
            command.Options.Listener = &report;
            Pack(std::move(command.Options));
            return 0;
        }
        }
    } catch (const std::exception& e) {
        // The message may quote a file name or an argument.
        std::fprintf(stderr, "lumenfold-pack: %s\n", Printable(lf::ErrorText(e)).c_str());
    }
    return ExitRefused;
}
