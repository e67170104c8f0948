// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/threads/MainThread.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace lf {

namespace {

// Carries closures from other threads to the main thread through one locked queue, and lets
// threads sleep until something changes. Enqueue appends a shared record and bumps a counter;
// ServeMainThreadQueue takes records off in order, runs them with the lock released, marks them
// done and bumps the counter again. A sender sleeps on its own record's flag, while the two wait
// functions compare the counter with a value read before they test their condition.
struct TCall {
    std::function<void()> Run;
    bool Done = false;
    // Written before Done is set under the lock, so a sender that sees Done also sees the error.
    std::exception_ptr Error;
};

struct TQueue {
    std::mutex Mutex;
    std::condition_variable Changed; // something queued, a call done, or a notify
    std::deque<std::shared_ptr<TCall>> Calls;
    // A count rather than a flag: each waiter compares it with the value it saw, so no waiter uses
    // up another's wake-up.
    uint64_t Generation = 0;
    std::function<void()> Waker;
};

// Never destroyed: a self-freeing thread may still be notifying waiters
// while the program exits.
TQueue& Queue()
{
    static TQueue* queue = new TQueue;
    return *queue;
}

const std::thread::id gMainThread = std::this_thread::get_id();

void Enqueue(const std::shared_ptr<TCall>& call)
{
    TQueue& q = Queue();
    std::function<void()> waker;
    {
        std::lock_guard lock(q.Mutex);
        q.Calls.push_back(call);
        ++q.Generation;
        // Copied under the lock but called after it is released, since a waker that came back to
        // the queue would deadlock on the mutex.
        waker = q.Waker;
    }
    q.Changed.notify_all();
    if (waker)
        waker();
}

} // namespace

bool IsMainThread() { return std::this_thread::get_id() == gMainThread; }

void PostToMainThread(std::function<void()> call)
{
    auto c = std::make_shared<TCall>();
    c->Run = std::move(call);
    Enqueue(c);
}

void SendToMainThread(const std::function<void()>& call)
{
    // Queueing here would hang: the main thread would sleep waiting for a call that it alone can
    // serve.
    if (IsMainThread()) {
        call();
        return;
    }
    auto c = std::make_shared<TCall>();
    c->Run = call;
    Enqueue(c);
    TQueue& q = Queue();
    std::unique_lock lock(q.Mutex);
    q.Changed.wait(lock, [&] { return c->Done; });
    if (c->Error)
        std::rethrow_exception(c->Error);
}

bool ServeMainThreadQueue()
{
    if (!IsMainThread())
        return false;
    TQueue& q = Queue();
    bool any = false;
    for (;;) {
        std::shared_ptr<TCall> c;
        {
            // The lock is held just to take one call, so a running call may queue more; those run
            // before this loop ends.
            std::lock_guard lock(q.Mutex);
            if (q.Calls.empty())
                break;
            c = std::move(q.Calls.front());
            q.Calls.pop_front();
        }
        any = true;
        try {
            c->Run();
        } catch (...) {
            // A posted call has nobody to tell; a sent one passes it back.
            c->Error = std::current_exception();
        }
        {
            std::lock_guard lock(q.Mutex);
            c->Done = true;
            ++q.Generation;
        }
        q.Changed.notify_all();
    }
    return any;
}

void MainThreadWaitUntil(const std::function<bool()>& done)
{
    TQueue& q = Queue();
    bool main = IsMainThread();
    for (;;) {
        if (main)
            ServeMainThreadQueue();
        std::unique_lock lock(q.Mutex);
        // Read before done() is tested. If seen is 7 and a notify makes it 8 while done() still
        // returns false, the wait below ends at once.
        uint64_t seen = q.Generation;
        lock.unlock();
        if (done())
            return;
        lock.lock();
        // A call queued after the queue was served but before seen was read is already counted in
        // seen, so the main thread must also look at the queue itself.
        q.Changed.wait(lock, [&] { return q.Generation != seen || (main && !q.Calls.empty()); });
    }
}

bool MainThreadWaitFor(uint32_t milliseconds, const std::function<bool()>& done)
{
    // Fixed before done() runs, so the time spent there counts towards the limit.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    TQueue& q = Queue();
    bool main = IsMainThread();
    std::unique_lock lock(q.Mutex);
    uint64_t seen = q.Generation;
    lock.unlock();
    if (done && done())
        return true;
    lock.lock();
    q.Changed.wait_until(lock, deadline, [&] { return q.Generation != seen || (main && !q.Calls.empty()); });
    return false;
}

void NotifyMainThread()
{
    TQueue& q = Queue();
    {
        std::lock_guard lock(q.Mutex);
        ++q.Generation;
    }
    q.Changed.notify_all();
}

void SetMainThreadWaker(std::function<void()> waker)
{
    TQueue& q = Queue();
    std::lock_guard lock(q.Mutex);
    q.Waker = std::move(waker);
}

void WakeMainThreadLoop()
{
    TQueue& q = Queue();
    std::function<void()> waker;
    {
        std::lock_guard lock(q.Mutex);
        waker = q.Waker;
    }
    if (waker)
        waker();
}

} // namespace lf
