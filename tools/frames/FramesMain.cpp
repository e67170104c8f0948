#include "Frames.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <utility>

namespace lf::frames {
// Each subcommand lives in its own file; add it to the table below.
} // namespace lf::frames

namespace {

struct TEntry {
    const char* Name;
    lf::frames::TCommand Run;
    const char* Usage;
};

const TEntry Commands[] = {
    {"fit", lf::frames::RunFit, "fit PHOTO.jpg --size WxH --out OUT.png"},
    {nullptr, nullptr, nullptr},
};

int Usage(FILE* out)
{
    std::fprintf(out, "usage: lumenfold-frames COMMAND ...\n");
    for (const auto& c : Commands)
        if (c.Name)
            std::fprintf(out, "  %s\n", c.Usage);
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
        if (c.Name && !std::strcmp(argv[1], c.Name)) {
            try {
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
