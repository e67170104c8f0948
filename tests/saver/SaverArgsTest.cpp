// SPDX-License-Identifier: GPL-3.0-or-later
#include "saver/SaverArgs.h"

#include <gtest/gtest.h>

using namespace lf;

namespace {

// When Error is set, Expected is not compared, so those rows leave it empty.
struct TArgsCase {
    const char* Name;
    std::vector<std::string> Args;
    TSaverArgs Expected;
    const char* Error; // a part of the error, or null when none
};

// The rows pin both ends of the range: 86400 is taken and 86401 refused. The lower end depends on
// the action: 5 is accepted for a plain run, but --choose needs at least 10. Help still keeps the
// 3 read before it.
const TArgsCase ArgsCases[] = {
    {"Nothing", {}, {}, nullptr},
    {"IdleTime", {"--idle-time", "120"}, {TSaverAction::Run, 120, ""}, nullptr},
    {"IdleTimeWithEquals", {"--idle-time=5"}, {TSaverAction::Run, 5, ""}, nullptr},
    {"Album", {"--album", "/a/Holiday.scr"}, {TSaverAction::Run, {}, "/a/Holiday.scr"}, nullptr},
    {"AlbumAndIdle", {"--album=x.scr", "--idle-time", "86400"}, {TSaverAction::Run, 86400, "x.scr"}, nullptr},
    {"Choose", {"--choose", "Holiday.scr"}, {TSaverAction::Choose, {}, "Holiday.scr"}, nullptr},
    {"ChooseWithDelay", {"--choose", "h.scr", "--idle-time", "600"}, {TSaverAction::Choose, 600, "h.scr"}, nullptr},
    {"Status", {"--status"}, {TSaverAction::Status, {}, ""}, nullptr},
    {"StatusOfAnAlbum", {"--status", "--album", "a.scr"}, {TSaverAction::Status, {}, "a.scr"}, nullptr},
    {"Help", {"--idle-time", "3", "--help"}, {TSaverAction::Help, 3, ""}, nullptr},
    {"Version", {"--version"}, {TSaverAction::Version, {}, ""}, nullptr},
    {"IdleTimeZero", {"--idle-time", "0"}, {}, "from 1 to 86400, not '0'"},
    {"IdleTimeTooLong", {"--idle-time", "86401"}, {}, "not '86401'"},
    {"IdleTimeMinutes", {"--idle-time", "5m"}, {}, "not '5m'"},
    {"IdleTimeNegative", {"--idle-time", "-3"}, {}, "not '-3'"},
    {"IdleTimeMissing", {"--idle-time"}, {}, "needs a number"},
    {"AlbumMissing", {"--album"}, {}, "needs an album file"},
    {"AlbumEmpty", {"--album="}, {}, "needs an album file"},
    {"ChooseAndAlbum", {"--choose", "a", "--album", "b"}, {}, "not with it"},
    {"ChooseAndStatus", {"--choose", "a", "--status"}, {}, "one at a time"},
    {"ChooseATryOutDelay", {"--choose", "a", "--idle-time", "5"}, {}, "10 to 86400 s"},
    {"Unknown", {"--idle", "3"}, {}, "unknown argument '--idle'"},
    {"AFileAlone", {"Holiday.scr"}, {}, "unknown argument 'Holiday.scr'"},
};

class SaverArgs : public testing::TestWithParam<TArgsCase> {};

// An error is matched by a part of its text, so the wording around that part may change without
// breaking a row. An expected error ends the test there, before the arguments are compared.
TEST_P(SaverArgs, ReadsTheCommandLine)
{
    const TArgsCase& c = GetParam();
    TSaverArgsResult r = ParseSaverArgs(c.Args);
    if (c.Error) {
        EXPECT_NE(r.Error.find(c.Error), std::string::npos) << r.Error;
        return;
    }
    EXPECT_EQ(r.Error, "");
    EXPECT_EQ(r.Args, c.Expected);
}

// Takes each row's Name as the end of the test's name, as in
// Cases/SaverArgs.ReadsTheCommandLine/IdleTimeZero. GoogleTest therefore needs the names to be
// unique and made of letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Cases, SaverArgs, testing::ValuesIn(ArgsCases),
                         [](const testing::TestParamInfo<TArgsCase>& c) { return std::string(c.param.Name); });

} // namespace
