// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The show as a child process of the service: started with the session's
// environment, its output left to the service's own (the journal), asked to
// end with SIGTERM (and killed when it does not within a few seconds), and
// ended by the kernel when the service goes, however it goes: a show is
// never left behind with nobody to end it.
#include <QObject>
#include <QProcess>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace lf {

class TShowProcess : public QObject {
public:
    TShowProcess();
    ~TShowProcess() override;

    // Starts Argv: its process id, or 0 with Why.
    int64_t Start(const std::vector<std::string>& argv, std::string& why);
    // SIGTERM, then SIGKILL if it has not ended in KillAfterMs.
    void End();
    bool Running() const { return FProcess.state() != QProcess::NotRunning; }
    // Ends it and waits for it, at most a few seconds (the service's own end).
    void EndAndWait();

    // Its exit code, or 128 + the signal that ended it.
    std::function<void(int exitCode)> OnEnded;

    static constexpr int KillAfterMs = 5000;

private:
    QProcess FProcess;
    QTimer FKill;
};

} // namespace lf
