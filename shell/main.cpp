/*
 * Hands the command line to RunScreenSaver and returns its exit code.
 */
#include "shell/ScreenSaver.h"

int main(int argc, char** argv)
{
    return lf::RunScreenSaver(argc, argv);
}
