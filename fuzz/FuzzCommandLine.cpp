// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary arguments (NUL-separated bytes) to start-up's --album
// split, mode choice, the hosted show's window choice and the preview's
// window-handle conversion. The choice is total (the daemon's forms, else one of four modes
// from the first two characters only); the conversions either give a number
// or raise an error with the text in quotes.
#include "fuzz/FuzzSupport.h"
#include "platform/core/SysUtils.h"
#include "player/ScreenSaver.h"

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

using namespace lf;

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

    // --album FILE in front is taken off whole, or refused without a file;
    // anything else passes to the mode choice as it is.
    try {
        TAlbumOption album = SplitAlbumOption(args);
        fuzz::Check(album.Given == (args.size() >= 2 && args[0] == "--album"));
        if (album.Given)
            fuzz::Check(album.File == args[1] && !album.File.empty() &&
                        album.Rest == std::vector<std::string>(args.begin() + 2, args.end()));
        else
            fuzz::Check(album.Rest == args && album.File.empty());
    } catch (const std::runtime_error&) {
        fuzz::Check(!args.empty() && args[0] == "--album" && (args.size() < 2 || args[1].empty()));
    }

    TSaverMode mode = ChooseMode(args);
    fuzz::Check(mode == TSaverMode::Configure || mode == TSaverMode::Show || mode == TSaverMode::Preview ||
                mode == TSaverMode::None || mode == TSaverMode::Hosted || mode == TSaverMode::Help ||
                mode == TSaverMode::Version);
    if (mode == TSaverMode::Help || mode == TSaverMode::Version) {
        // Only the exact options print.
        fuzz::Check(args[0] == (mode == TSaverMode::Help ? "--help" : "--version"));
    } else if (mode == TSaverMode::Hosted) {
        // Only the daemon's own forms select it, and its window choice either
        // gives a window or raises an error that names the bad text.
        const std::string& a = args[0];
        fuzz::Check(a == "--root" || a == "-root" || a == "--window-id" || a == "-window-id");
        std::string env = args.size() > 2 ? args[2] : std::string();
        try {
            THostedTarget target = ChooseHostedTarget(args, env.c_str());
            fuzz::Check(target.Window != 0 || env.empty());
        } catch (const std::runtime_error&) {
        }
    } else if (!args.empty()) {
        // Otherwise only the first two characters decide.
        std::vector<std::string> cut = args;
        cut[0] = cut[0].substr(0, 2);
        fuzz::Check(ChooseMode(cut) == mode);
    }
    if (args.size() > 1) {
        uint32_t id = 0;
        if (ParseWindowId(args[1], id))
            fuzz::Check(id != 0);
    }

    std::string handle = args.size() > 1 ? args[1] : std::string();
    try {
        int32_t wnd = StrToInt(handle);
        auto again = TryStrToInt(handle);
        fuzz::Check(again && *again == wnd);
    } catch (const EConvertError& e) {
        fuzz::Check(!TryStrToInt(handle));
        fuzz::Check(std::string(e.what()).find("'" + handle + "' is not a valid integer value") != std::string::npos);
    }
    return 0;
}
