#include "shell/ScreenSaver.h"

#include <gtest/gtest.h>

using namespace lf;

TEST(ChooseMode, FirstOrSecondCharacterDecides)
{
    using M = TSaverMode;
    struct Case { std::vector<std::string> args; M want; };
    const Case cases[] = {
        {{}, M::Configure}, {{"/c"}, M::Configure}, {{"-C"}, M::Configure}, {{"c"}, M::Configure},
        {{"/c:1234"}, M::Configure}, {{"SC"}, M::Configure}, {{"CS"}, M::Configure},
        {{"/s"}, M::Show}, {{"-S"}, M::Show}, {{"s"}, M::Show}, {{"PS"}, M::Show}, {{"xS"}, M::Show},
        {{"/sx"}, M::Show}, {{"/p", "1234"}, M::Preview}, {{"xP", "1234"}, M::Preview}, {{"p"}, M::Preview},
        {{"/xs"}, M::None}, {{"/a", "1234"}, M::None}, {{""}, M::None}, {{"/"}, M::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChooseMode(c.args), c.want) << (c.args.empty() ? "(none)" : c.args[0]);
}
