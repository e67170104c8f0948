// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/AlbumSource.h"

#include "album/AlbumContainer.h"
#include "platform/core/FileDescriptor.h"
#include "platform/core/Streams.h"
#include "platform/core/SysUtils.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>

namespace lf {

namespace {

// Set once at start-up, before any thread or window reads it.
std::string GivenAlbumFile;

std::runtime_error Refusal(const std::string& path, const std::string& what)
{
    return std::runtime_error(path + ": " + what);
}

} // namespace

std::string AlbumFileName() { return GivenAlbumFile.empty() ? ExeName() : GivenAlbumFile; }

void UseAlbumFile(const std::string& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        throw Refusal(path, errno == ENOENT ? "no such file" : std::strerror(errno));
    if (S_ISDIR(st.st_mode))
        throw Refusal(path, "is a directory, not a file that carries an album");
    // A pipe or a device would block the reader or never end.
    if (!S_ISREG(st.st_mode))
        throw Refusal(path, "is not a regular file");
    {
        TFileDescriptor probe(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        if (!probe.Valid())
            throw Refusal(path, std::string("cannot be read: ") + std::strerror(errno));
    }
    try {
        TFileStream stream(path, TFileMode::OpenRead);
        if (!ReadAlbumContainer(stream).Valid)
            throw Refusal(path, "carries no album");
    } catch (const EReadError& e) {
        throw Refusal(path, "carries a damaged album: " + e.Where() + (e.Error() ? ": " + e.Reason() : ""));
    }
    // Absolute: the show and the preview open it after start-up, and the
    // music's file is named after it.
    GivenAlbumFile = std::filesystem::absolute(path).lexically_normal().string();
}

} // namespace lf
