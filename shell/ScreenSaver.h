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

} // namespace lf
