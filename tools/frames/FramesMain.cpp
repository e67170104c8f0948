// SPDX-License-Identifier: GPL-3.0-or-later
#include "Frames.h"

#include <cstdio>
#include <cstring>
#include <exception>

namespace {

// Dispatches the command line: main looks up the first argument in the Commands table and runs
// that row's function with the arguments after it. The usage text is printed from the same table,
// so a row there makes a subcommand both callable and listed. A std::exception from a command
// becomes one line on stderr and exit code 1.
struct TEntry {
    const char* Name;
    lf::frames::TCommand Run;
    const char* Usage;
};

// Each subcommand lives in a file of its own.
const TEntry Commands[] = {
    {"fit", lf::frames::RunFit, "fit PHOTO.jpg --size WxH --out OUT.png"},
    {"effect", lf::frames::RunEffect,
     "effect --effect N --progress P --size WxH [--step S] [--seed X] [--picture IMG] [--canvas IMG] --out OUT.png"},
    {"gallery", lf::frames::RunGallery, "gallery --out DIR   (a contact sheet per transition effect)"},
    {"grab", lf::frames::RunGrab, "grab --out OUT.png   (the whole X screen, at once)"},
};

int Usage(FILE* out)
{
    std::fprintf(out, "usage: lumenfold-frames COMMAND ...\n");
    for (const auto& c : Commands)
        std::fprintf(out, "  %s\n", c.Usage);
    // Help that was asked for is a success; the same text on stderr means a missing or unknown
    // command and gives 2.
    return out == stdout ? 0 : 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage(stderr);
    if (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))
        return Usage(stdout);
    for (const auto& c : Commands) {
        if (!std::strcmp(argv[1], c.Name)) {
            try {
                // With nothing after the name both pointers are equal, and the command gets an
                // empty list.
                return c.Run(std::vector<std::string>(argv + 2, argv + argc));
            } catch (const std::exception& e) {
                std::fprintf(stderr, "lumenfold-frames: %s\n", e.what());
                return 1;
            }
        }
    }
    std::fprintf(stderr, "lumenfold-frames: unknown command '%s'\n", argv[1]);
    return Usage(stderr);
}
