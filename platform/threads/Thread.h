// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The thread class: a body (Execute) on a std::thread, a terminate request
// the body polls, a wait for the end, synchronised calls carried out on the
// main thread while the thread waits, an end-of-thread handler run on the
// main thread, threads that free themselves, and priorities.
//
// A C++ base class cannot start a thread before the derived part exists, so
// a thread is created suspended and its derived constructor calls Start. For
// the same reason it cannot stop one after the derived part is gone: the
// derived destructor waits for the end (see ~TThread).
// Waiting for a thread on the main thread keeps serving the main-thread
// queue (MainThread.h), so the thread's last synchronised call and its
// end-of-thread handler can still run and the wait ends.
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace lf {

// The platform's seven steps. On Linux they map onto nice values of the
// thread (19, 10, 5, 0, -5, -10, -15); raising above normal needs a
// privilege that a screen saver does not have, and then stays at normal.
enum class TThreadPriority : uint8_t { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

// What a waiter needs of a thread, shared with it so that it outlives a
// thread object that frees itself.
class TThreadControl {
public:
    void Terminate() { FTerminated = true; }
    bool Terminated() const { return FTerminated; }
    bool Finished() const { return FFinished; }
    // Returns when the thread has ended (at once if it never started).
    void WaitFor();

private:
    friend class TThread;
    std::atomic<bool> FTerminated{false};
    std::atomic<bool> FStarted{false};
    std::atomic<bool> FFinished{false};
    std::atomic<int> FTid{0};
    std::mutex FStartMutex;
};

class TThread {
public:
    TThread();
    // The thread must have ended by now: a derived class whose thread may
    // still run ends it and waits for it in its own destructor (Terminate,
    // then WaitFor), while its members still exist. A base destructor that
    // finds the thread running reports it and aborts, since a synchronised
    // call queued by that thread would otherwise run on a destroyed object.
    // A self-freeing thread deletes itself on its own thread after its end.
    virtual ~TThread();
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;

    // Starts a suspended thread; does nothing otherwise.
    void Start();
    bool Suspended() const { return !FState->FStarted; }

    void Terminate() { FState->Terminate(); }
    bool Terminated() const { return FState->Terminated(); }

    // Returns when the thread has ended, its end-of-thread handler has run
    // and, for a self-freeing thread, the object is gone. Safe to call on a
    // self-freeing thread that has not ended yet: the wait holds its own
    // reference to what it waits on.
    void WaitFor();
    bool Finished() const { return FState->Finished(); }
    std::shared_ptr<TThreadControl> Control() const { return FState; }

    // Delete the object on its own thread once the body and the
    // end-of-thread handler are done.
    void SetFreeOnTerminate(bool value) { FFreeOnTerminate = value; }

    void SetPriority(TThreadPriority priority);

    // Run on the main thread after the body has returned.
    std::function<void(TThread&)> OnTerminate;

    // The error that ended the body, if any.
    std::exception_ptr FatalException() const { return FFatalException; }

protected:
    virtual void Execute() = 0;
    // Runs Method on the main thread; this thread waits until it has run.
    // An exception raised there is raised again here.
    void Synchronize(const std::function<void()>& method);

private:
    void Run(std::shared_ptr<TThreadControl> state);
    void ApplyPriority();

    std::shared_ptr<TThreadControl> FState;
    std::thread FHandle;
    std::atomic<bool> FFreeOnTerminate{false};
    std::atomic<TThreadPriority> FPriority{TThreadPriority::tpNormal};
    std::exception_ptr FFatalException;
};

} // namespace lf
