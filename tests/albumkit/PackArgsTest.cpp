// SPDX-License-Identifier: GPL-3.0-or-later
// The packer's presentation options: any one of them gives the whole
// presentation (the others at their defaults), so an album input's
// backdrop or caption kind is never mixed with the command line's.
#include "tools/pack/PackArgs.h"
#include "albumkit/PackError.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

using namespace lf;

namespace {

// Feeds argument lists to pack::ParseCommandLine and compares the Options it returns. Each table
// row pairs some options with the presentation and pairs flag they should give, and the
// parameterised test adds the output and input names that complete the command line. Photo order
// has its own test because it sets separate fields and leaves the presentation unset.
struct TCase {
    const char* Name;
    std::vector<std::string> Args;
    // Empty means no presentation option was given, which differs from a presentation of defaults:
    // "--caption none" gives TPresentation{}, not nullopt.
    std::optional<TPresentation> Given;
    bool Pairs = false;
};

// GoogleTest finds this through TCase's namespace; without it a failing row would be printed as
// raw bytes.
void PrintTo(const TCase& c, std::ostream* os) { *os << c.Name; }

class PackPresentationArgs : public ::testing::TestWithParam<TCase> {};

TEST_P(PackPresentationArgs, OneOptionGivesTheWholePresentation)
{
    std::vector<std::string> args = GetParam().Args;
    // Appended after the row's options, so that a value such as "blur" stays right behind its
    // option.
    args.insert(args.end(), {"-o", "out.scr", "album.scr"});
    const pack::TPackOptions o = pack::ParseCommandLine(args).Options;
    EXPECT_EQ(o.Presentation, GetParam().Given) << GetParam().Name;
    EXPECT_EQ(o.Pairs, GetParam().Pairs) << GetParam().Name;
}

// "--captions c.txt" alone already selects the Text kind, the same as "--caption file". Captions
// stays empty in these rows, as parsing yields the kind and not the file's lines.
INSTANTIATE_TEST_SUITE_P(
    Cases, PackPresentationArgs,
    ::testing::Values(
        TCase{"none given", {}, std::nullopt},
        TCase{"backdrop only", {"--backdrop", "blur"}, TPresentation{.Backdrop = TBackdrop::Blur, .Captions = {}}},
        TCase{"caption only", {"--caption", "name"}, TPresentation{.Caption = TCaptionKind::Name, .Captions = {}}},
        TCase{"caption none", {"--caption", "none"}, TPresentation{}},
        TCase{"a caption file", {"--captions", "c.txt"}, TPresentation{.Caption = TCaptionKind::Text, .Captions = {}}},
        TCase{"all of them",
              {"--captions", "c.txt", "--backdrop", "blur", "--caption", "file"},
              TPresentation{.Backdrop = TBackdrop::Blur, .Caption = TCaptionKind::Text, .Captions = {}}},
        TCase{"place", {"--caption", "place"}, TPresentation{.Caption = TCaptionKind::Place}},
        TCase{"date and place", {"--caption", "date+place"}, TPresentation{.Caption = TCaptionKind::DatePlace}},
        TCase{"pairs", {"--pairs"}, TPresentation{}, true},
        TCase{"every screen", {"--every-screen"}, TPresentation{.EveryScreen = true}},
        TCase{"motion", {"--motion"}, TPresentation{.Motion = true}},
        TCase{"the photo order is no presentation", {"--photo-order", "shuffle"}, std::nullopt},
        TCase{"the new ones together",
              {"--motion", "--backdrop", "blur", "--pairs", "--every-screen"},
              TPresentation{.Backdrop = TBackdrop::Blur, .EveryScreen = true, .Motion = true},
              true}));

// "shuffle" is the random order as a fair shuffle; any other order (a name
// or a code) is no shuffle.
TEST(PackPhotoOrderArgs, ShuffleIsRandomFairly)
{
    struct TOrderCase {
        const char* Order;
        uint8_t Code;
        bool Shuffle;
    };
    // "shuffle" and "random" both give code 0, so only the Shuffle flag tells them apart.
    for (const auto& c : {TOrderCase{"shuffle", 0, true}, TOrderCase{"random", 0, false},
                          TOrderCase{"forward", 1, false}, TOrderCase{"2", 2, false}}) {
        const pack::TPackOptions o =
            pack::ParseCommandLine({"--photo-order", c.Order, "-o", "out.scr", "album.scr"}).Options;
        EXPECT_EQ(o.PhotoOrder, c.Code) << c.Order;
        EXPECT_EQ(o.Shuffle, c.Shuffle) << c.Order;
    }
    // A caption kind must match exactly: "place" is accepted above, "places" throws.
    EXPECT_THROW(pack::ParseCommandLine({"--caption", "places", "-o", "out.scr", "a.jpg"}), pack::EPackError);
}

} // namespace
