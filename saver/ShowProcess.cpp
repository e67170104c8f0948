// SPDX-License-Identifier: GPL-3.0-or-later
#include "saver/ShowProcess.h"

#include <csignal>
#include <sys/prctl.h>
#include <sys/wait.h>

namespace lf {

TShowProcess::TShowProcess()
{
    // Its lines go where the service's go; it reads nothing.
    FProcess.setProcessChannelMode(QProcess::ForwardedChannels);
    FProcess.setStandardInputFile(QProcess::nullDevice());
    // The show goes with the service: a show nobody ends would stay on the
    // screen until someone touches it, and start no more.
    FProcess.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    FKill.setSingleShot(true);
    FKill.setInterval(KillAfterMs);
    connect(&FKill, &QTimer::timeout, this, [this] { FProcess.kill(); });
    connect(&FProcess, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        FKill.stop();
        // Qt reports a signal's end as a crash with the signal as its code.
        const int exitCode = status == QProcess::CrashExit ? 128 + code : code;
        if (OnEnded)
            OnEnded(exitCode);
    });
}

TShowProcess::~TShowProcess() { EndAndWait(); }

int64_t TShowProcess::Start(const std::vector<std::string>& argv, std::string& why)
{
    if (Running()) {
        why = "a show runs already";
        return 0;
    }
    QStringList arguments;
    for (size_t i = 1; i < argv.size(); ++i)
        arguments << QString::fromStdString(argv[i]);
    FProcess.setProgram(QString::fromStdString(argv[0]));
    FProcess.setArguments(arguments);
    FProcess.start();
    if (!FProcess.waitForStarted(10000)) {
        why = argv[0] + ": " + FProcess.errorString().toStdString();
        return 0;
    }
    return FProcess.processId();
}

void TShowProcess::End()
{
    if (!Running() || FKill.isActive())
        return;
    FProcess.terminate();
    FKill.start();
}

void TShowProcess::EndAndWait()
{
    if (!Running())
        return;
    FProcess.terminate();
    if (!FProcess.waitForFinished(KillAfterMs)) {
        FProcess.kill();
        FProcess.waitForFinished(1000);
    }
}

} // namespace lf
