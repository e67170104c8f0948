#pragma once
// SIGTERM and SIGINT, as screen-saver daemons stop their hacks: every mode
// ends cleanly (threads stopped and waited for, music closed, exit code 0)
// instead of dying with the signal's default action.
#include <functional>

namespace lf {

// Installs the handlers once; later signals are only recorded.
void InstallTermination();
// True once a termination signal has arrived (any thread may ask).
bool TerminationRequested();
// Runs Handler on the GUI thread when a termination signal arrives (needs a
// running Qt event loop; also runs at once if one already arrived).
void OnTermination(std::function<void()> handler);

} // namespace lf
