// SPDX-License-Identifier: GPL-3.0-or-later
#include "maker/document/Termination.h"

#include "albumkit/OutputFile.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/syscall.h>
#include <unistd.h>

namespace lf::maker {

namespace {

constexpr int Signals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr size_t Slots = 8;
constexpr size_t PathMax = 4096;

// A scratch folder's name and the name it is moved to before it is
// emptied: written while the slot is not armed, read by the handler.
struct TSlot {
    std::atomic<bool> Armed{false}, Taken{false};
    char Path[PathMax];
    char Doomed[PathMax + 8];
};
TSlot Folders[Slots];

struct sigaction Previous[3]; // what the album kit had put there
std::atomic<int> Saves{0};

// getdents64's record, as the kernel writes it.
struct TDirent64 {
    uint64_t Inode;
    int64_t Offset;
    unsigned short Length;
    unsigned char Type;
    char Name[1];
};

void RemoveFolder(const TSlot& slot)
{
    const char* path = ::rename(slot.Path, slot.Doomed) == 0 ? slot.Doomed : slot.Path;
    int dir = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir >= 0) {
        alignas(8) char buffer[4096];
        for (;;) {
            long n = ::syscall(SYS_getdents64, dir, buffer, sizeof buffer);
            if (n <= 0)
                break;
            for (long at = 0; at < n;) {
                const auto* entry = reinterpret_cast<const TDirent64*>(buffer + at);
                at += entry->Length;
                if (std::strcmp(entry->Name, ".") != 0 && std::strcmp(entry->Name, "..") != 0)
                    ::unlinkat(dir, entry->Name, 0);
            }
        }
        ::close(dir);
    }
    ::rmdir(path);
}

extern "C" void OnSignal(int signal)
{
    for (const TSlot& slot : Folders)
        if (slot.Armed.load())
            RemoveFolder(slot);
    // The album kit's handler: it removes the album being written, then
    // ends the process by the signal.
    for (size_t i = 0; i < std::size(Signals); ++i)
        if (Signals[i] == signal && Previous[i].sa_handler != SIG_DFL && Previous[i].sa_handler != SIG_IGN &&
            Previous[i].sa_handler != nullptr)
            Previous[i].sa_handler(signal);
    std::signal(signal, SIG_DFL);
    ::raise(signal);
}

// Qt ends the process with exit() when the display goes away, from inside
// the event loop: the windows, the save job and the scratch folders are
// never destroyed then, and the workers still run while exit() destroys
// the libraries' statics under them. So whatever is still ours then ends
// the process as SIGTERM does, before those go. At a normal end nothing is
// left: the window and all it holds went before main returned.
void OnExit()
{
    bool left = Saves.load() > 0;
    for (const TSlot& slot : Folders)
        if (slot.Armed.load()) {
            RemoveFolder(slot);
            left = true;
        }
    if (left)
        ::raise(SIGTERM); // the album kit's handler removes the album being written
}

// exit() calls its hooks last registered first: registered again whenever
// a save starts, this one comes before the statics made since (image
// plugins, the accessibility bus) are destroyed.
void HookExit() { std::atexit(OnExit); }

} // namespace

void EndOnSignals()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    pack::RemoveOutputOnSignals();
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : Signals)
        sigaddset(&action.sa_mask, signal); // one end at a time
    for (size_t i = 0; i < std::size(Signals); ++i)
        ::sigaction(Signals[i], &action, &Previous[i]);
}

int RememberScratchFolder(const std::string& path)
{
    if (path.size() >= PathMax)
        return -1;
    for (size_t i = 0; i < Slots; ++i) {
        bool free = false;
        if (!Folders[i].Taken.compare_exchange_strong(free, true))
            continue;
        std::memcpy(Folders[i].Path, path.c_str(), path.size() + 1);
        std::memcpy(Folders[i].Doomed, path.c_str(), path.size());
        std::memcpy(Folders[i].Doomed + path.size(), ".ending", 8);
        Folders[i].Armed = true;
        static std::once_flag hooked;
        std::call_once(hooked, HookExit);
        return int(i);
    }
    return -1;
}

void ForgetScratchFolder(int slot)
{
    if (slot < 0 || size_t(slot) >= Slots)
        return;
    Folders[slot].Armed = false;
    Folders[slot].Taken = false;
}

TSaveInProgress::TSaveInProgress()
{
    ++Saves;
    HookExit();
}
TSaveInProgress::~TSaveInProgress() { --Saves; }

} // namespace lf::maker
