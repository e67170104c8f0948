// Feeds arbitrary arguments (NUL-separated bytes) to start-up's mode choice
// and to the preview's window-handle conversion. The choice is total (one
// of four modes, from the first two characters only); the conversion either
// gives a number or raises the conversion error with the text in quotes.
#include "platform/core/SysUtils.h"
#include "shell/ScreenSaver.h"

#include <cstdlib>
#include <string>
#include <vector>

using namespace lf;

namespace {

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> args;
    std::string current;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(current);
            current.clear();
        } else {
            current += char(data[i]);
        }
    }
    if (size)
        args.push_back(current);

    TSaverMode mode = ChooseMode(args);
    Check(mode == TSaverMode::Configure || mode == TSaverMode::Show || mode == TSaverMode::Preview ||
          mode == TSaverMode::None);
    if (!args.empty()) {
        // Only the first two characters decide.
        std::vector<std::string> cut = args;
        cut[0] = cut[0].substr(0, 2);
        Check(ChooseMode(cut) == mode);
    }

    std::string handle = args.size() > 1 ? args[1] : std::string();
    try {
        int32_t wnd = StrToInt(handle);
        auto again = TryStrToInt(handle);
        Check(again && *again == wnd);
    } catch (const EConvertError& e) {
        Check(!TryStrToInt(handle));
        Check(std::string(e.what()).find("'" + handle + "' is not a valid integer value") != std::string::npos);
    }
    return 0;
}
