// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The last step of a forked child that runs another program.
#include <string>
#include <unistd.h>
#include <vector>

namespace lf::test {

// Replaces this process with Argv (found on PATH); 127, as a shell says,
// when it cannot be run. Only for the child side of a fork.
[[noreturn]] inline void ExecArgv(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
}

} // namespace lf::test
