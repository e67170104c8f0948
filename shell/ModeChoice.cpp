// The mode from the command line: kept apart from start-up's Qt code, so
// that the fuzz target can build it alone.
#include "shell/ScreenSaver.h"

namespace lf {

TSaverMode ChooseMode(const std::vector<std::string>& args)
{
    if (args.empty())
        return TSaverMode::Configure;
    const std::string& a = args.front();
    auto upper = [&](size_t i) -> char {
        if (i >= a.size())
            return '\0';
        char c = a[i];
        return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
    };
    char c1 = upper(0), c2 = upper(1);
    if (c1 == 'C' || c2 == 'C')
        return TSaverMode::Configure;
    if (c1 == 'S' || c2 == 'S')
        return TSaverMode::Show;
    if (c1 == 'P' || c2 == 'P')
        return TSaverMode::Preview;
    return TSaverMode::None;
}

} // namespace lf
