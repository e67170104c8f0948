// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes as the settings file: the five settings are read
// (a bad value falls back to its default), then one is written and read
// back. Reading never fails; a write that succeeds must read back as
// written, and writing the same again must leave the file as it is.
#include "fuzz/FuzzSupport.h"
#include "platform/core/IniFile.h"
#include "platform/core/SysUtils.h"
#include "settings/Settings.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <stdlib.h>
#include <unistd.h>

using namespace lf;

namespace {

std::string Folder()
{
    static std::string dir = [] {
        char name[] = "/tmp/lf-fuzz-settings-XXXXXX";
        fuzz::Check(mkdtemp(name) != nullptr);
        setenv("XDG_CONFIG_HOME", name, 1);
        return std::string(name);
    }();
    return dir;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Folder();
    std::string path = SettingsFileName();
    std::string text(reinterpret_cast<const char*>(data), size);
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(text.data(), std::streamsize(text.size()));
    }
    LoadSettings();

    // The options dialog's OK writes every key; one is enough to exercise
    // the editing. Whatever the file held, the key reads back as written.
    TIniFile ini(path);
    int32_t value = int32_t(size * 7919 % 100000) - 50000;
    try {
        ini.WriteInteger(SettingsSection, "PhotoDelay", value);
    } catch (const Exception&) {
        return 0; // refused (a line the editor cannot place): nothing replaced
    }
    fuzz::Check(ini.ReadInteger(SettingsSection, "PhotoDelay", value + 1) == value);
    // Writing the same value again finds it in place and changes nothing.
    std::string after = ReadAll(path);
    ini.WriteInteger(SettingsSection, "PhotoDelay", value);
    fuzz::Check(ReadAll(path) == after);
    return 0;
}
