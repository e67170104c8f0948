// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// SIGTERM and SIGINT, as screen-saver daemons stop their hacks: every mode
// ends cleanly (threads stopped and waited for, music closed) instead of
// dying at once with the signal's default action. Once clean, the process
// dies by the signal after all, as a daemon's own hacks do: a daemon tells
// a hack it stopped from one that failed by exactly that (xscreensaver logs
// any exit status after its SIGTERM as abnormal).
//
// A daemon counts on its hack being gone promptly, so a clean end that
// cannot finish in time (a photo still decoding on the pacing thread, an
// error box whose loop is not served) is cut short: TerminationGraceMs
// after the signal the process dies by it whatever it is doing.
#include <functional>

namespace lf {

inline constexpr int TerminationGraceMs = 75;

// Installs the handlers once; later signals are only recorded.
void InstallTermination();
// True once a termination signal has arrived (any thread may ask).
bool TerminationRequested();
// The program's end: dies by the termination signal when one arrived,
// else returns Code for main to return.
int FinishTermination(int code);
// Once an application object exists: a termination signal closes any error
// box (and keeps new ones from opening), then runs the handlers given to
// OnTermination, on the GUI thread.
void WatchTermination();
// Runs Handler on the GUI thread when a termination signal arrives (needs a
// running Qt event loop; also runs at once if one already arrived).
void OnTermination(std::function<void()> handler);

} // namespace lf
