// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/UtilityWindow.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <mutex>
#include <unordered_map>

namespace lf {
namespace {

// The window is a plain QObject living on its creator's thread: Qt's posted
// events are exactly a per-thread message queue served by that thread's loop.
const QEvent::Type MessageEventType = static_cast<QEvent::Type>(QEvent::registerEventType());

class TMessageEvent : public QEvent {
public:
    explicit TMessageEvent(const TMessage& message) : QEvent(MessageEventType), Message(message) {}
    TMessage Message;
};

class TUtilityWindow : public QObject {
public:
    explicit TUtilityWindow(TWndMethod method) : Method(std::move(method)) {}

    bool event(QEvent* e) override
    {
        if (e->type() != MessageEventType)
            return QObject::event(e);
        TMessage message = static_cast<TMessageEvent*>(e)->Message;
        if (Method)
            Method(message);
        return true;
    }

private:
    TWndMethod Method;
};

// Posting happens under the same lock that unregisters a window, so a post
// either lands before the window is unregistered (and is removed with the
// object) or finds no window at all.
std::mutex RegistryLock;
std::unordered_map<TWindowHandle, TUtilityWindow*> Registry;
TWindowHandle LastHandle = 0;

} // namespace

TWindowHandle AllocateHWnd(TWndMethod method)
{
    auto* window = new TUtilityWindow(std::move(method));
    std::lock_guard lock(RegistryLock);
    TWindowHandle handle = ++LastHandle;
    Registry.emplace(handle, window);
    return handle;
}

void DeallocateHWnd(TWindowHandle window)
{
    TUtilityWindow* object = nullptr;
    {
        std::lock_guard lock(RegistryLock);
        auto it = Registry.find(window);
        if (it == Registry.end())
            return;
        object = it->second;
        Registry.erase(it);
    }
    delete object; // drops the messages still queued for it
}

bool PostMessage(TWindowHandle window, uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam)
{
    std::lock_guard lock(RegistryLock);
    auto it = Registry.find(window);
    if (it == Registry.end())
        return false;
    QCoreApplication::postEvent(it->second, new TMessageEvent({msg, wParam, lParam, 0}));
    return true;
}

bool IsWindow(TWindowHandle window)
{
    std::lock_guard lock(RegistryLock);
    return Registry.count(window) != 0;
}

} // namespace lf
