// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// lumenfold-pack run as a user runs it: real files in a scratch folder, the
// result read back through the container reader.
#include "album/AlbumContainer.h"
#include "platform/core/Streams.h"
#include "platform/core/SysUtils.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace lf::test {

namespace fs = std::filesystem;

inline std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline void WriteAll(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string AsString(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

struct TRun {
    int ExitCode = -1;
    int Signal = 0;
    std::string Out, Err;
};

inline TAlbumContainer ReadAlbum(const std::string& path)
{
    TFileStream stream(path, TFileMode::OpenRead);
    return ReadAlbumContainer(stream);
}

// The stored photos of an album, in directory order.
inline std::vector<std::string> AlbumPhotos(const std::string& path)
{
    TAlbumContainer album = ReadAlbum(path);
    std::string file = ReadAll(path);
    std::vector<std::string> photos;
    for (const auto& p : album.Photos)
        photos.push_back(file.substr(p.Offset, p.Size));
    return photos;
}

class PackTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directory(Dir);
        // A stand-in player: a program file by its magic bytes; what the
        // packer copies needs no other meaning.
        std::string player(1237, '\0');
        for (size_t i = 0; i < player.size(); ++i)
            player[i] = char(i * 7);
        player.replace(0, 4,
                       "\x7F"
                       "ELF");
        WriteAll(Dir + "player", player);
    }

    // Starts the packer with Args in Dir (and Env added to the environment);
    // its output goes to files outside Dir so that Dir lists only what the
    // packer leaves.
    pid_t Start(const std::vector<std::string>& args, const std::vector<std::string>& env = {})
    {
        std::vector<char*> argv{const_cast<char*>(LUMENFOLD_PACK)};
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (const auto& e : env)
            envp.push_back(const_cast<char*>(e.c_str()));
        for (char** e = environ; *e; ++e)
            envp.push_back(*e);
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, Dir.c_str());
        posix_spawn_file_actions_addopen(&actions, 1, OutPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, ErrPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = -1;
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }
    TRun Finish(pid_t pid)
    {
        TRun run;
        int status = 0;
        if (pid > 0 && waitpid(pid, &status, 0) == pid) {
            run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            run.Signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        }
        run.Out = ReadAll(OutPath());
        run.Err = ReadAll(ErrPath());
        fs::remove(OutPath());
        fs::remove(ErrPath());
        return run;
    }
    TRun Pack(const std::vector<std::string>& args, const std::vector<std::string>& env = {})
    {
        return Finish(Start(args, env));
    }

    // Pack with the packer's files limited to Limit bytes: a write past it
    // fails with EFBIG, as on a full disk (SIGXFSZ is ignored, so the write
    // returns the error instead of ending the process).
    TRun PackWithFileSizeLimit(const std::vector<std::string>& args, rlim_t limit)
    {
        struct rlimit saved {};
        ::getrlimit(RLIMIT_FSIZE, &saved);
        struct rlimit lowered = saved;
        lowered.rlim_cur = std::min(limit, saved.rlim_max);
        auto handler = std::signal(SIGXFSZ, SIG_IGN);
        ::setrlimit(RLIMIT_FSIZE, &lowered);
        pid_t pid = Start(args); // the child keeps both
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, handler);
        return Finish(pid);
    }

    std::set<std::string> Listing()
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(Dir))
            names.insert(entry.path().filename().string());
        return names;
    }

    std::string OutPath() const { return Folder.File("out"); }
    std::string ErrPath() const { return Folder.File("err"); }

    // Dir (ending in '/') sits inside the test's own folder, beside the
    // packer's output and errors.
    TTempFolder Folder{"lumenfold-pack-test"};
    std::string Dir = Folder.File("work") + "/";
};

} // namespace lf::test
