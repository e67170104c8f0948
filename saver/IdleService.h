// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The idle service's decisions, apart from where its events come from: the
// idle source's idle and input, the session's locks, an inhibitor that
// went, the show's end. At idle it starts the show unless the session is
// locked, another screen saver runs, an application holds idle off or
// there is nothing to play; at input or a lock it ends the show. Every
// decision is one line of its log, and nothing else is written.
#include "saver/IdleSource.h"
#include "saver/ShowCommand.h"

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace lf {

// What the service asks of the session and does in it (the program's own,
// or a test's).
struct TServiceHooks {
    // The screen savers that run and save the screen themselves
    // ("xscreensaver"); none: the service may.
    std::function<std::vector<std::string>()> OtherSavers;
    // Who holds idle off now (an application playing a video, as the session
    // manager says); empty when nobody does.
    std::function<std::string()> Inhibitor;
    // The album to play now (the choice is read afresh each time).
    std::function<std::optional<TShowAlbum>()> Album;
    // Starts the show of Album: its process id, or 0 with Why.
    std::function<int64_t(const std::string& album, std::string& why)> StartShow;
    // Asks the running show to end (its end is told through ShowEnded).
    std::function<void()> EndShow;
    std::function<void(const std::string& line)> Log;
};

class TIdleService {
public:
    TIdleService(TIdleSource& source, TServiceHooks hooks, int32_t idleSeconds);

    int32_t IdleSeconds() const { return FIdleSeconds; }
    // The delay changed (the choice file): watched anew.
    void SetIdleSeconds(int32_t seconds);

    // From the source.
    void Idle();
    void Active();
    // From the lock watchers: By (login1, org.gnome.ScreenSaver, ...) says
    // the session is locked (its screen shield up) or not.
    void LockChanged(const std::string& by, bool locked);
    // From the session manager: an inhibitor came or went.
    void InhibitorsChanged();
    // The show's process ended: its exit code (128 + the signal when a
    // signal ended it).
    void ShowEnded(int exitCode);

    bool Showing() const { return FShowPid != 0; }
    bool Locked() const { return !FLockedBy.empty(); }

private:
    void TryStart();
    void Log(const std::string& line) const;

    TIdleSource& FSource;
    TServiceHooks FHooks;
    int32_t FIdleSeconds;
    bool FIdle = false;      // idle since the source said so, no input since
    bool FInhibited = false; // and an inhibitor held the show off then
    int64_t FShowPid = 0;
    bool FEnding = false; // asked to end
    std::set<std::string> FLockedBy;
};

} // namespace lf
