#include "shell/ScreenSaver.h"

#include <cstdio>

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    switch (lf::ChooseMode(args)) {
    case lf::TSaverMode::None:
        return 0;
    default:
        // The windows of the three modes join here as they are built.
        std::fprintf(stderr, "lumenfold: this mode is not available in this build yet\n");
        return 0;
    }
}
