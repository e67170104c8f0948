// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A fresh directory as $XDG_CONFIG_HOME for one test, removed afterwards.
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempFolder.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace lf::test {

inline std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

class TempConfigDir : public ::testing::Test {
protected:
    // The settings file's path in this test's directory.
    std::string IniPath() const { return FDir + "/Lumenfold ScreenSaver.INI"; }

    TTempFolder FFolder{"lumenfold-cfg"};
    std::string FDir = FFolder.Path();
    // A test may point it elsewhere; the old value comes back at the end.
    TScopedEnv FConfigHome{"XDG_CONFIG_HOME", FDir};
};

} // namespace lf::test
