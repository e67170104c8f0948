// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// lumenfold-saver's three jobs over its units: run as the idle service
// (the idle source, the lock watch, the session manager's inhibitors, the
// show's process and the choice file, wired to TIdleService in one Qt Core
// event loop that sleeps between their events), set the chosen album, and
// say what it finds (--status).
#include "saver/SaverArgs.h"

#include <string>

namespace lf {

// Exit codes: 0 done or nothing to do here (another saver runs); 1 the
// service cannot work in this session (no idle source), or a choice could
// not be written; 2 a wrong command line or album file.
int RunService(const TSaverArgs& args);
int ChooseAlbum(const TSaverArgs& args);
int PrintStatus(const TSaverArgs& args);

// One line of the log: "lumenfold-saver: Line" on stderr (the journal).
void SaverLog(const std::string& line);

} // namespace lf
