// SPDX-License-Identifier: GPL-3.0-or-later
// Albums made from a build tree carry the stripped player, as albums made
// with the installed tools do: the debug information would make every album
// many times larger than its photos need.
#include "PackFixture.h"

#include "tests/support/JpegFixture.h"

using namespace lf;
using namespace lf::test;

namespace {

// What comes before the first block of the album: the program image.
std::string ImagePart(const std::string& album)
{
    TAlbumContainer container = ReadAlbum(album);
    uint32_t start = container.Trailer.HeaderOffset;
    for (const auto& p : container.Photos)
        if (p.Size)
            start = std::min(start, p.Offset);
    if (container.Header.MusicSize)
        start = std::min(start, container.Header.MusicOffset);
    return ReadAll(album).substr(0, start);
}

// The section names of an ELF image sit in its string table as text: a
// stripped image names no debug section.
bool HasDebugSections(const std::string& image) { return image.find(".debug_") != std::string::npos; }

} // namespace

TEST_F(PackTool, AlbumsFromTheBuildTreeCarryTheStrippedPlayer)
{
    const std::string built = ReadAll(BUILT_PLAYER);
    ASSERT_TRUE(HasDebugSections(built)) << "the build's player has debug information to leave out";

    std::string photo = Dir + "a.jpg";
    WriteAll(photo, AsString(EncodeJpeg(TJpegOptions{}, 90, 120, 200)));
    auto run = Pack({"-o", Dir + "album.scr", photo});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;

    for (const std::string& album : {Dir + "album.scr", std::string(DEMO_ALBUM)}) {
        SCOPED_TRACE(album);
        std::string image = ImagePart(album);
        EXPECT_EQ(image.compare(0, 4,
                                "\x7F"
                                "ELF"),
                  0);
        EXPECT_FALSE(HasDebugSections(image));
        // Under a sanitizer the code itself is large: smaller, not a ratio.
        EXPECT_LT(image.size(), built.size()) << "a player without its debug information";
        EXPECT_TRUE(image == ReadAll(BUILT_SMALL_PLAYER));
    }
}
