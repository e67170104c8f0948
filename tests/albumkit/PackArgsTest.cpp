// SPDX-License-Identifier: GPL-3.0-or-later
// The packer's presentation options: any one of them gives the whole
// presentation (the others at their defaults), so an album input's
// backdrop or caption kind is never mixed with the command line's.
#include "tools/pack/PackArgs.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

using namespace lf;

namespace {

struct TCase {
    const char* Name;
    std::vector<std::string> Args;
    std::optional<TPresentation> Given;
};

void PrintTo(const TCase& c, std::ostream* os) { *os << c.Name; }

class PackPresentationArgs : public ::testing::TestWithParam<TCase> {};

TEST_P(PackPresentationArgs, OneOptionGivesTheWholePresentation)
{
    std::vector<std::string> args = GetParam().Args;
    args.insert(args.end(), {"-o", "out.scr", "album.scr"});
    EXPECT_EQ(pack::ParseCommandLine(args).Options.Presentation, GetParam().Given) << GetParam().Name;
}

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
              TPresentation{.Backdrop = TBackdrop::Blur, .Caption = TCaptionKind::Text, .Captions = {}}}));

} // namespace
