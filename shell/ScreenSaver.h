#pragma once
// Start-up: the mode chosen from the command line.
#include <string>
#include <vector>

namespace lf {

enum class TSaverMode { Configure, Show, Preview, None };

// From the first argument: no argument is configure; otherwise its first or
// second character (ASCII upper-cased) picks C, then S, then P, in that
// order of precedence; anything else is none.
TSaverMode ChooseMode(const std::vector<std::string>& args);

// Start-up: chooses the mode from argv and runs it; the program's exit code.
// An error that escapes a mode is shown in the error box and gives 1.
int RunScreenSaver(int argc, char** argv);

// Configure mode: the options dialog as the main window until it closes.
int RunConfigure(int argc, char** argv);

} // namespace lf
