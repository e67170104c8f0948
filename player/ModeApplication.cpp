// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/ModeApplication.h"

#include "platform/qt/ErrorBox.h"
#include "platform/qt/QtMainLoop.h"
#include "player/ProcessGuards.h"
#include "player/Termination.h"

#include <exception>

namespace lf {

TModeApplication::TModeApplication(int& argc, char** argv) : FApp(argc, argv)
{
    InstallQtMainLoop();
    WatchTermination();
}

int TModeApplication::Run(const TModeSteps& steps)
{
    try {
        steps.Make();
        OnTermination(steps.End);
        // Stopped while it was being made: it is ended already.
        if (TerminationRequested())
            return 0;
        steps.Open();
    } catch (const std::exception& e) {
        // While the application can still show it.
        ReportStartupError(e);
        return 1;
    }
    // It can end while it opens (a termination signal while an error of its
    // show handler is on the screen): nothing would then end the loop.
    if (steps.Ended())
        return 0;
    return steps.Finish(FApp.exec());
}

} // namespace lf
