#include "platform/media/MediaControl.h"
#include "tools/pack/Music.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace lf;

// An album's music is stored under its extension, and the player picks the
// device by that extension: every one the packer takes must be one the
// player knows. (The bytes here are no tune, so the open fails, but for a
// bad file, not for an unknown extension.)
TEST(PackMusic, ThePlayerKnowsEveryExtensionThePackerTakes)
{
    const auto dir = std::filesystem::temp_directory_path() / ("lf-music-ext-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    for (const std::string& ext : pack::MusicExtensions()) {
        const std::string path = (dir / ("tune" + ext)).string();
        std::ofstream(path) << "not a tune";
        MCI_OPEN_PARMS parms{};
        parms.lpstrElementName = path.c_str();
        const MCIERROR result = mciSendCommandA(0, MCI_OPEN, MCI_OPEN_ELEMENT, &parms);
        EXPECT_NE(result, MCIERR_EXTENSION_NOT_FOUND) << ext;
        if (result == 0) {
            MCI_GENERIC_PARMS close{};
            mciSendCommandA(parms.wDeviceID, MCI_CLOSE, 0, &close);
        }
    }
    std::filesystem::remove_all(dir);
}
