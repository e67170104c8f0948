// SPDX-License-Identifier: GPL-3.0-or-later
#include "albumkit/OutputFile.h"

#include "platform/core/AtomicFile.h"
#include "platform/core/SysUtils.h"
#include "albumkit/PackError.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace lf::pack {

namespace {

// The temporary file's name for the signal handler: written only while
// the handler cannot see it (Armed false), read only by the handler.
char PendingPath[4096];
volatile sig_atomic_t Armed = 0;

void OnSignal(int signal)
{
    if (Armed)
        ::unlink(PendingPath);
    std::signal(signal, SIG_DFL);
    ::raise(signal);
}

std::string DirectoryOf(const std::string& target)
{
    size_t slash = target.rfind('/');
    return slash == std::string::npos ? "" : target.substr(0, slash + 1);
}

std::string RandomSuffix()
{
    std::random_device random;
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%08x.tmp", unsigned(random()));
    return suffix;
}

[[noreturn]] void CannotCreate(const std::string& target, int error)
{
    throw EPackError(EFCreateError(target, error).TextWithReason());
}

[[noreturn]] void CannotCreate(const std::string& target, const std::string& why)
{
    throw EPackError(EFCreateError(target).TextWithReason() + ": " + why);
}

// The process's umask, read without setting it (umask() would change it
// for every thread meanwhile, the maker's among them).
mode_t CurrentUmask()
{
    if (FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, status))
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(status);
        if (found)
            return mode_t(mask & 0777);
    }
    mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

const char* KindOf(mode_t mode)
{
    return S_ISCHR(mode)    ? "a character device"
           : S_ISBLK(mode)  ? "a block device"
           : S_ISFIFO(mode) ? "a pipe"
           : S_ISSOCK(mode) ? "a socket"
                            : "an unknown kind of file";
}

// Refuses what an album may not replace: anything but a regular file, and
// a file made read-only (the owner's word stands for root too, who could
// write it). Gives the old file, or nothing when there is none.
std::optional<struct stat> CheckReplaceable(const std::string& target, const std::string& path)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT)
            return std::nullopt;
        CannotCreate(target, errno);
    }
    if (S_ISDIR(st.st_mode))
        CannotCreate(target, EISDIR);
    if (!S_ISREG(st.st_mode))
        CannotCreate(target, std::string(KindOf(st.st_mode)) + ", not a regular file");
    if ((st.st_mode & 0222) == 0 || (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES))
        CannotCreate(target, "read-only");
    return st;
}

// Root keeps the owner; anyone may keep a group of theirs. Neither is worth
// failing for: the mode stays what the old file had.
void KeepOwner(int fd, uid_t owner, gid_t group)
{
    if (::fchown(fd, owner, group) == 0 || ::fchown(fd, uid_t(-1), group) == 0)
        return;
}

} // namespace

void RemoveOutputOnSignals()
{
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

TOutputFile::TOutputFile(const std::string& target) : FTarget(target)
{
    bool linked = false;
    if (int error = ResolveLinks(target, FReplaced, linked))
        CannotCreate(target, error);
    if (auto old = CheckReplaceable(target, FReplaced)) {
        FMode = old->st_mode & 0777;
        FOwner = old->st_uid;
        FGroup = old->st_gid;
    } else {
        FMode = 0777 & ~CurrentUmask();
    }
    size_t slash = FReplaced.rfind('/');
    std::string base = slash == std::string::npos ? FReplaced : FReplaced.substr(slash + 1);
    for (int attempt = 0;; ++attempt) {
        FPath = DirectoryOf(FReplaced) + "." + base + RandomSuffix();
        if (FPath.size() >= sizeof PendingPath)
            CannotCreate(target, ENAMETOOLONG);
        Armed = 0;
        std::memcpy(PendingPath, FPath.c_str(), FPath.size() + 1);
        Armed = 1;
        // Nothing already at the path, links included: a planted link is
        // never followed. Only its owner can read it until it is complete.
        try {
            FStream = std::make_unique<TFileStream>(FPath, TFileMode::CreateExclusive, 0600);
            break;
        } catch (const EFCreateError& e) {
            Armed = 0;
            if (e.Error() != EEXIST || attempt == 100)
                CannotCreate(target, e.Error());
        }
    }
}

TOutputFile::~TOutputFile()
{
    FStream.reset();
    if (!FPath.empty())
        ::unlink(FPath.c_str());
    Armed = 0;
}

void TOutputFile::Commit()
{
    // The old file's owner, then its mode (a change of owner clears it).
    if (FOwner != uid_t(-1) && (FOwner != ::geteuid() || FGroup != ::getegid()))
        KeepOwner(FStream->Handle(), FOwner, FGroup);
    if (::fchmod(FStream->Handle(), FMode) != 0)
        CannotCreate(FTarget, errno);
    if (::fsync(FStream->Handle()) != 0)
        throw EPackError(EWriteError(errno).TextWithReason());
    CheckReplaceable(FTarget, FReplaced);
    FStream.reset();
    if (::rename(FPath.c_str(), FReplaced.c_str()) != 0)
        CannotCreate(FTarget, errno);
    Armed = 0;
    FPath.clear();
}

TSpool::TSpool(const std::string& besideTarget)
{
    std::string dir = DirectoryOf(besideTarget);
    FHandle = TFileDescriptor(::open(dir.empty() ? "." : dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    if (!FHandle.Valid()) {
        // A file system without unnamed files: name it, then unlink it at once.
        std::string path = dir + ".lumenfold-pack-spool" + RandomSuffix();
        FHandle = TFileDescriptor(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (!FHandle.Valid())
            throw EPackError("cannot create a working file beside " + besideTarget + ": " + std::strerror(errno));
        ::unlink(path.c_str());
    }
}

TSpool::~TSpool() = default;

int64_t TSpool::Add(const TBytes& bytes)
{
    int64_t offset = FEnd.fetch_add(int64_t(bytes.size()));
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::pwrite(FHandle.Get(), bytes.data() + done, bytes.size() - done, off_t(offset + int64_t(done)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw EPackError(std::string("cannot write the converted photos: ") + std::strerror(errno));
        done += size_t(n);
    }
    return offset;
}

void TSpool::CopyTo(TStream& out, int64_t offset, int64_t count) const
{
    std::vector<uint8_t> buffer(size_t(std::min<int64_t>(count, 1 << 20)));
    while (count > 0) {
        ssize_t n = ::pread(FHandle.Get(), buffer.data(), size_t(std::min<int64_t>(count, int64_t(buffer.size()))),
                            off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw EReadError();
        out.WriteBuffer(buffer.data(), int32_t(n));
        offset += n;
        count -= n;
    }
}

void CopyBlock(TStream& from, TStream& to, int64_t count)
{
    std::vector<uint8_t> buffer(size_t(std::min<int64_t>(count, 1 << 20)));
    while (count > 0) {
        int32_t n = int32_t(std::min<int64_t>(count, int64_t(buffer.size())));
        from.ReadBuffer(buffer.data(), n);
        to.WriteBuffer(buffer.data(), n);
        count -= n;
    }
}

} // namespace lf::pack
