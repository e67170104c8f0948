// SPDX-License-Identifier: GPL-3.0-or-later
#include "albumkit/Player.h"

#include "platform/core/SysUtils.h"
#include "albumkit/AlbumInput.h"
#include "albumkit/PackError.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lf::pack {

namespace {

// Chooses the program an album is appended to, trying the sources in a fixed order and stopping at
// the first that fits. FindPlayer may remove the first entry of the caller's list, so what is left
// is to be taken as photos only after it returns. The ELF test decides just whether that first
// entry is meant as a player; the other candidates need only be regular files.
std::string OwnFolder()
{
    const std::string self = ExeName();
    size_t slash = self.rfind('/');
    return slash == std::string::npos ? std::string() : self.substr(0, slash + 1);
}

bool IsRegularFile(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

bool IsProgramFile(const std::string& path)
{
    // Without O_NONBLOCK, opening a named pipe that has no writer would wait forever.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st;
    unsigned char magic[4] = {};
    // The type is checked on the open descriptor before anything is read, and a file shorter than
    // four bytes fails. The literal is split because E is a hex digit and would be taken into the
    // \x escape.
    bool program = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::read(fd, magic, 4) == 4 &&
                   std::memcmp(magic,
                               "\x7F"
                               "ELF",
                               4) == 0;
    ::close(fd);
    return program;
}

std::string FindPlayer(std::vector<std::string>& inputs)
{
    // A program that carries an album is an album input: its photos are
    // wanted, not the album it has as a player.
    if (!inputs.empty() && IsProgramFile(inputs.front()) && !CarriesAlbum(inputs.front())) {
        // Copied before the erase, which destroys or overwrites the entry.
        std::string player = inputs.front();
        inputs.erase(inputs.begin());
        return player;
    }
    if (const char* env = std::getenv("LUMENFOLD_PLAYER")) {
        // A variable that is set is final: a bad value, even an empty one, raises instead of
        // falling through to the folders.
        if (!IsRegularFile(env))
            throw EPackError(std::string("LUMENFOLD_PLAYER names ") + env + ", which is not a file");
        return env;
    }
    // Keeps its trailing slash, so names are simply appended; when it is empty, no candidate is
    // tried.
    std::string folder = OwnFolder();
    // A build tree's stripped copy first: the other carries debug information.
    for (const char* relative : {"lumenfold", "../player/lumenfold.stripped", "../player/lumenfold"})
        if (!folder.empty() && IsRegularFile(folder + relative))
            return folder + relative;
    throw EPackError("no player found beside lumenfold-pack (" + folder +
                     "lumenfold); give its path before the photos, or set LUMENFOLD_PLAYER");
}

} // namespace lf::pack
