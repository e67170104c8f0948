// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The lines that start an album when the screen goes idle, for the idle
// watchers other than xscreensaver, each to be pasted into a shell (a
// start-up file). The album's path may hold anything a file name can: it is
// quoted for the shell, and quoted again where the watcher itself hands the
// command to sh.
#include <string>

namespace lf {

// Text as one word for a POSIX shell: in single quotes, each quote written
// as '\''. Plain words (letters, digits, / . _ - + , : @ % =) stay bare.
std::string ShellQuote(const std::string& text);

std::string XssLockLine(const std::string& album);
std::string XautolockLine(const std::string& album);
std::string SwayidleLine(const std::string& album);

} // namespace lf
