#pragma once
// A fresh directory as $XDG_CONFIG_HOME for one test, removed afterwards.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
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
    void SetUp() override
    {
        if (const char* old = std::getenv("XDG_CONFIG_HOME"))
            FOld = old;
        std::string pattern = (std::filesystem::temp_directory_path() / "lumenfold-cfg-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        FDir = pattern;
        setenv("XDG_CONFIG_HOME", FDir.c_str(), 1);
    }
    void TearDown() override
    {
        if (FOld)
            setenv("XDG_CONFIG_HOME", FOld->c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        std::error_code ec;
        std::filesystem::remove_all(FDir, ec);
    }
    // The settings file's path in this test's directory.
    std::string IniPath() const { return FDir + "/Lumenfold ScreenSaver.INI"; }

    std::string FDir;

private:
    std::optional<std::string> FOld;
};

} // namespace lf::test
