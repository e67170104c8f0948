// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/ProcessGuards.h"
#include "player/ScreenSaver.h"

int main(int argc, char** argv)
{
    lf::OpenStandardStreams(); // before any library opens a descriptor of its own
    return lf::RunScreenSaver(argc, argv);
}
