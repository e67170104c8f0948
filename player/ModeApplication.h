// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The frame every mode with a window of its own runs in, written once: a Qt
// application whose event loop serves the threads' calls to the main
// thread, a termination signal that ends what runs cleanly, and the loop
// run until that has ended.
//
//     make ──error──> the error box, exit code 1
//       │
//     a termination signal from now on ends it (End)
//       │── one came already ──> exit code 0 (the process then dies by it)
//     open ──error──> the error box, exit code 1
//       │── ended already ──> exit code 0
//     the event loop ──> its exit code, through Finish
//
// A mode that shows no dialog closes the error boxes first: its errors then
// go to stderr alone, as "lumenfold: MESSAGE".
#include <QApplication>

#include <functional>

namespace lf {

// What a mode runs in its application, step by step.
struct TModeSteps {
    // Makes what the mode shows (a surface, a dialog).
    std::function<void()> Make;
    // Puts it on the screen.
    std::function<void()> Open = [] {};
    // Ends it cleanly, for a termination signal (GUI thread).
    std::function<void()> End;
    // Whether it has ended already, leaving the loop nothing to wait for.
    std::function<bool()> Ended = [] { return false; };
    // The mode's exit code from the event loop's.
    std::function<int(int)> Finish = [](int code) { return code; };
};

class TModeApplication {
public:
    // The application on Argc and Argv (which must outlive it), its loop
    // serving the main-thread calls, termination signals watched.
    TModeApplication(int& argc, char** argv);
    TModeApplication(const TModeApplication&) = delete;
    TModeApplication& operator=(const TModeApplication&) = delete;

    // Runs Steps as the sketch above says; the mode's exit code.
    int Run(const TModeSteps& steps);

private:
    QApplication FApp;
};

} // namespace lf
