// SPDX-License-Identifier: GPL-3.0-or-later
#include "saver/IdleService.h"

namespace lf {

namespace {

// Turns events into at most one running show. The source's OnIdle leads through Idle to TryStart,
// which asks the hooks in turn and starts the show; input or a lock asks it to end. The show
// counts as running until ShowEnded reports its process gone, so whoever owns the process must
// call that for every end, or no later show starts.
std::string Joined(const std::vector<std::string>& names)
{
    std::string text;
    // Three names give "a, b and c", two give "a and b".
    for (size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    return text;
}

} // namespace

// The source is held by reference and its callbacks capture this, so it must outlive the service
// and the service must stay at its address. The callbacks are set before Watch so that no report
// is missed.
TIdleService::TIdleService(TIdleSource& source, TServiceHooks hooks, int32_t idleSeconds)
    : FSource(source), FHooks(std::move(hooks)), FIdleSeconds(idleSeconds)
{
    FSource.OnIdle = [this] { Idle(); };
    FSource.OnActive = [this] { Active(); };
    FSource.Watch(FIdleSeconds);
}

void TIdleService::SetIdleSeconds(int32_t seconds)
{
    if (seconds == FIdleSeconds)
        return;
    FIdleSeconds = seconds;
    // The old idle report belonged to the old delay; a running show is left alone.
    FIdle = FInhibited = false;
    FSource.Watch(seconds);
    Log("the idle time is now " + std::to_string(seconds) + " s");
}

void TIdleService::Idle()
{
    FIdle = true;
    FInhibited = false;
    TryStart();
}

// A refusal is not retried here: the next try waits for another idle report. Only the inhibitor's
// refusal is remembered, for InhibitorsChanged to act on.
void TIdleService::TryStart()
{
    if (Showing())
        return;
    const std::string idle = "idle for " + std::to_string(FIdleSeconds) + " s";
    if (Locked()) {
        Log(idle + ", but the session is locked (" + *FLockedBy.begin() + "): no show");
        return;
    }
    if (std::vector<std::string> others = FHooks.OtherSavers(); !others.empty()) {
        Log(idle + ", but " + Joined(others) + (others.size() == 1 ? " runs and saves" : " run and save") +
            " the screen: no show");
        return;
    }
    if (std::string inhibitor = FHooks.Inhibitor(); !inhibitor.empty()) {
        FInhibited = true;
        Log(idle + ", but " + inhibitor + " holds idle off: no show until it lets go");
        return;
    }
    std::optional<TShowAlbum> album = FHooks.Album();
    if (!album) {
        Log(idle + ", but there is no album to play: " + HowToChoose());
        return;
    }
    std::string why;
    int64_t pid = FHooks.StartShow(album->Path, why);
    if (pid == 0) {
        Log(idle + ", but the show of " + album->Path + " could not start: " + why);
        return;
    }
    FShowPid = pid;
    FEnding = false;
    FSource.ShowRunning(true);
    std::string from = album->From == TAlbumFrom::Demo ? " (the demo album: " + album->Note + ")" : "";
    Log(idle + ": the show of " + album->Path + from + " starts (pid " + std::to_string(pid) + ")");
}

void TIdleService::Active()
{
    FIdle = FInhibited = false;
    if (Showing() && !FEnding) {
        // Set before the hook, so that further input or a lock does not ask a second time.
        FEnding = true;
        FHooks.EndShow();
        Log("input again: the show ends");
    }
}

void TIdleService::LockChanged(const std::string& by, bool locked)
{
    const bool was = Locked();
    // A repeated report changes nothing in the set and stops here. With two lockers, the first
    // unlock leaves the session locked and is not logged.
    if (locked ? !FLockedBy.insert(by).second : FLockedBy.erase(by) == 0)
        return; // said before
    if (locked && Showing() && !FEnding) {
        FEnding = true;
        FHooks.EndShow();
        Log("the session is locked (" + by + "): the show ends");
    } else if (locked && !was) {
        Log("the session is locked (" + by + "): no show until it is unlocked");
    } else if (!locked && !Locked()) {
        Log("the session is unlocked (" + by + ")");
    }
}

void TIdleService::InhibitorsChanged()
{
    if (!FIdle || !FInhibited || Showing() || !FHooks.Inhibitor().empty())
        return;
    FInhibited = false;
    FIdle = false;
    // Someone may have just finished a video, so the whole idle time is counted again instead of
    // starting the show at once.
    FSource.Restart();
    Log("nothing holds idle off any more: the show starts after " + std::to_string(FIdleSeconds) +
        " s more without input");
}

void TIdleService::ShowEnded(int exitCode)
{
    if (!Showing())
        return;
    // Kept before the reset below, to tell an end that was asked for from the show's own.
    const bool asked = FEnding;
    FShowPid = 0;
    FEnding = false;
    FSource.ShowRunning(false);
    if (asked)
        return; // the end was logged when it was asked for
    if (exitCode == 0)
        Log("the show ended (a key or the pointer)");
    else
        Log("the show ended with exit code " + std::to_string(exitCode) + " (its own lines above say why)");
}

void TIdleService::Log(const std::string& line) const
{
    if (FHooks.Log)
        FHooks.Log(line);
}

} // namespace lf
