// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An error after which the show cannot go on at all (memory ran out), as
// opposed to one that ends only what raised it (a photo that cannot be
// decoded ends the pacing, and the show keeps its last picture). A show
// that cannot go on ends with a message and exit code FatalExitCode; it
// never stays up pretending to run.

namespace lf {

inline constexpr int FatalExitCode = 1;

// Ends the running event loop with FatalExitCode, from any thread: the
// owner of the loop then ends its mode as after any other end. Without a
// loop to post to, or when the post itself fails, the process ends at once.
void EndOnFatalError(const char* what);

} // namespace lf
