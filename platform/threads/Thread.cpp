// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/threads/Thread.h"

#include "platform/threads/MainThread.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace lf {

namespace {
constexpr int NiceOf[] = {19, 10, 5, 0, -5, -10, -15};
} // namespace

void TThreadControl::WaitFor()
{
    if (!FStarted)
        return;
    MainThreadWaitUntil([this] { return FFinished.load(); });
}

TThread::TThread() : FState(std::make_shared<TThreadControl>()) {}

TThread::~TThread()
{
    if (!FHandle.joinable())
        return; // never started
    if (FHandle.get_id() == std::this_thread::get_id()) {
        // Freeing itself: nobody joins a thread that deletes its object.
        FHandle.detach();
        return;
    }
    // The derived part is gone by now. Had its thread still run, a queued
    // synchronised call or the body itself would reach a destroyed object:
    // the derived class must end and wait for its thread in its own
    // destructor. Refuse loudly rather than let that happen.
    if (!FState->Finished()) {
        std::fputs(
            "TThread: destroyed while its thread runs; the derived class must wait for it in its "
            "own destructor\n",
            stderr);
        std::abort();
    }
    FHandle.join();
}

void TThread::Start()
{
    auto state = FState;
    if (state->FStarted.exchange(true))
        return;
    // The new thread takes this lock first, so FHandle is set before the
    // thread can look at it.
    std::lock_guard lock(state->FStartMutex);
    FHandle = std::thread([this, state] { Run(state); });
}

void TThread::Run(std::shared_ptr<TThreadControl> state)
{
    {
        std::lock_guard lock(state->FStartMutex);
    }
    state->FTid = int(syscall(SYS_gettid));
    ApplyPriority();
    try {
        Execute();
    } catch (...) {
        FFatalException = std::current_exception();
    }
    if (OnTerminate) {
        try {
            Synchronize([this] { OnTerminate(*this); });
        } catch (...) {
        }
    }
    if (FFreeOnTerminate)
        delete this;
    // From here on only State: the object may be gone.
    state->FFinished = true;
    NotifyMainThread();
}

void TThread::WaitFor()
{
    // On the thread itself (a self-freeing thread's destructor) the body has
    // already returned: nothing to wait for, and waiting would never end.
    auto state = FState; // the object may free itself during the wait
    if (state->FTid == int(syscall(SYS_gettid)))
        return;
    state->WaitFor();
}

void TThread::Synchronize(const std::function<void()>& method) { SendToMainThread(method); }

void TThread::SetPriority(TThreadPriority priority)
{
    FPriority = priority;
    if (FState->FTid)
        ApplyPriority();
}

void TThread::ApplyPriority()
{
    int tid = FState->FTid;
    if (!tid)
        return;
    auto index = size_t(FPriority.load());
    if (index >= std::size(NiceOf))
        index = size_t(TThreadPriority::tpNormal);
    // Failure (no privilege to go above normal) leaves the nice value alone.
    setpriority(PRIO_PROCESS, id_t(tid), NiceOf[index]);
}

} // namespace lf
