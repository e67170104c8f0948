// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/AtomicFile.h"

#include "platform/core/FileDescriptor.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace lf {

namespace {

// The fixed form is the same on each call. The unique form joins three parts: the process id
// separates processes, the atomic counter separates calls and threads within one, and the random
// number covers process ids that repeat, as in ".a.ini.new-812-0-77105".
std::string TempName(const std::string& name, TTempName kind)
{
    if (kind == TTempName::Fixed)
        return "." + name + ".new";
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    return "." + name + ".new-" + std::to_string(::getpid()) + '-' + std::to_string(counter++) + '-' +
           std::to_string(random());
}

// Runs Make(name) under a fresh temporary name until it does not meet an
// existing entry: a fixed name found is a leftover of a killed writer and
// goes; a unique one belongs to someone else, so another name is tried.
template <class TMake>
int UnderFreeName(int dir, const std::string& name, TTempName kind, std::string& temp, TMake make)
{
    // The bound ends the loop with EEXIST when other writers keep taking the name. Make must leave
    // errno set when it fails, since EEXIST alone leads to another try.
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = TempName(name, kind);
        if (make(temp) == 0)
            return 0;
        if (errno != EEXIST)
            return errno;
        // ENOENT means the leftover went away by itself, which is as good as removing it.
        if (kind == TTempName::Fixed && ::unlinkat(dir, temp.c_str(), 0) != 0 && errno != ENOENT)
            return errno;
    }
    return EEXIST;
}

// Gives the unnamed file Fd the name Temp in Dir.
int LinkUnnamed(int fd, int dir, const std::string& temp)
{
    // Following this link reaches the open file itself, so a file without any name can be given
    // one.
    std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), dir, temp.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return 0;
    if (errno != ENOENT)
        return -1;
    // No /proc: the direct form, which needs CAP_DAC_READ_SEARCH.
    return ::linkat(fd, "", dir, temp.c_str(), AT_EMPTY_PATH);
}

int WriteAll(int fd, std::string_view bytes)
{
    // A write may take only part: of 10 bytes with 4 taken, the next call starts at offset 4 with
    // 6 left.
    for (size_t done = 0; done < bytes.size();) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        // No progress and no errno: without this return the loop would spin forever.
        if (n == 0)
            return ENOSPC;
        done += size_t(n);
    }
    return 0;
}

// The temporary name, removed again unless the rename took it.
class TTempEntry {
public:
    explicit TTempEntry(int dir) : FDir(dir) {}
    ~TTempEntry()
    {
        if (!FName.empty())
            ::unlinkat(FDir, FName.c_str(), 0);
    }
    TTempEntry(const TTempEntry&) = delete;
    TTempEntry& operator=(const TTempEntry&) = delete;
    std::string& Name() { return FName; }
    void Forget() { FName.clear(); }

private:
    int FDir;
    // Empty while there is nothing to remove.
    std::string FName;
};

} // namespace

int ResolveLinks(const std::string& path, std::string& target, bool& linked)
{
    target = path;
    linked = false;
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st;
        if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return 0; // anything else shows up when the file is opened
        // The spare byte exposes truncation: a result that fills the buffer may have been cut.
        // Some links, such as those in /proc, report size 0, hence PATH_MAX.
        std::vector<char> buf(size_t(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
        ssize_t n = ::readlink(target.c_str(), buf.data(), buf.size());
        if (n < 0)
            return errno;
        if (size_t(n) == buf.size())
            return ENAMETOOLONG; // it grew meanwhile
        std::string to(buf.data(), size_t(n));
        if (to.empty())
            return ENOENT;
        // A relative target counts from the link's own folder: "/etc/app/x.ini" pointing to
        // "../y.ini" becomes "/etc/app/../y.ini".
        if (to.front() != '/') {
            size_t slash = target.rfind('/');
            to = (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + to;
        }
        target = to;
        linked = true;
    }
    return ELOOP;
}

int ReplaceFileAt(int dir, const std::string& name, std::string_view bytes, const TReplaceOptions& options)
{
    // Declared before the file, so on an early return the descriptor closes first and the name is
    // removed after.
    TTempEntry entry(dir);
    std::string temp;
    TFileDescriptor file(::openat(dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, options.Mode));
    bool unnamed = file.Valid();
    if (!unnamed) {
        // These errors say that unnamed files are not supported here; others are real failures.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            return errno;
        int error = UnderFreeName(dir, name, options.TempName, temp, [&](const std::string& t) {
            file = TFileDescriptor(
                ::openat(dir, t.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, options.Mode));
            return file.Valid() ? 0 : -1;
        });
        if (error)
            return error;
        // Set only once the name is ours, so that a failed attempt never removes another writer's
        // file.
        entry.Name() = temp;
    }

    if (int error = WriteAll(file.Get(), bytes))
        return error;
    // Unlike the mode given to openat, fchmod ignores the umask.
    if (options.ExactMode && ::fchmod(file.Get(), options.Mode) != 0)
        return errno;
    if (options.Sync == TSync::Durable && ::fsync(file.Get()) != 0)
        return errno;
    // Linking must come before Close: an unnamed file vanishes with its last descriptor.
    if (unnamed) {
        int error = UnderFreeName(dir, name, options.TempName, temp,
                                  [&](const std::string& t) { return LinkUnnamed(file.Get(), dir, t); });
        if (error)
            return error;
        entry.Name() = temp;
    }
    // Closed before the rename, so that a write error reported this late still leaves the old file
    // in place.
    if (int error = file.Close())
        return error;
    if (::renameat(dir, temp.c_str(), dir, name.c_str()) != 0)
        return errno;
    // The rename used up the temporary name; a later removal could hit a file another writer has
    // since made under it.
    entry.Forget();
    if (options.Sync == TSync::Durable && ::fsync(dir) != 0)
        return errno;
    return 0;
}

} // namespace lf
