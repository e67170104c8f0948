// SPDX-License-Identifier: GPL-3.0-or-later
// The mode and the hosted show's window from the command line: kept apart
// from start-up's Qt code, so that the fuzz target can build it alone.
#include "player/ScreenSaver.h"

#include <stdexcept>

namespace lf {

namespace {

bool IsHostedOption(const std::string& a) { return a == "--root" || a == "-root"; }
bool IsWindowIdOption(const std::string& a) { return a == "--window-id" || a == "-window-id"; }

} // namespace

// Takes decimal, or hex after 0x, with no sign, blank or trailing text. The id is written only on
// success, so a caller's value survives a refusal.
bool ParseWindowId(const std::string& text, uint32_t& id)
{
    bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    size_t start = hex ? 2 : 0;
    // Eight hex digits fill 32 bits and ten decimal digits reach 9999999999, so the 64-bit sum
    // below cannot overflow. A bare "0x" is not taken as hex and fails at its 'x'.
    if (text.size() <= start || text.size() - start > (hex ? 8u : 10u))
        return false;
    uint64_t value = 0;
    for (size_t i = start; i < text.size(); ++i) {
        char c = text[i];
        int digit = c >= '0' && c <= '9'          ? c - '0'
                    : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                  : -1;
        if (digit < 0)
            return false;
        // "0x1a" goes 1, then 1 * 16 + 10 = 26.
        value = value * (hex ? 16 : 10) + uint64_t(digit);
    }
    // Zero is refused because RunHosted takes a zero window to mean the root window. 4294967296
    // has ten digits but is one too large.
    if (value == 0 || value > UINT32_MAX)
        return false;
    id = uint32_t(value);
    return true;
}

// Recognises --album only as the first argument: {"--album", "a", "/s"} gives File "a" and Rest
// {"/s"}. Anywhere else it stays in Rest untouched.
TAlbumOption SplitAlbumOption(const std::vector<std::string>& args)
{
    TAlbumOption option;
    if (args.empty() || args.front() != "--album") {
        option.Rest = args;
        return option;
    }
    if (args.size() < 2 || args[1].empty())
        throw std::runtime_error("--album needs the file that carries the album");
    option.Given = true;
    option.File = args[1];
    option.Rest.assign(args.begin() + 2, args.end());
    return option;
}

// A window id option outranks the environment variable, which is then not even parsed. When the
// option is repeated the last id wins, but each one must be valid.
THostedTarget ChooseHostedTarget(const std::vector<std::string>& args, const char* xscreensaverWindow)
{
    THostedTarget target;
    bool byId = false;
    for (size_t i = 0; i < args.size(); ++i) {
        if (!IsWindowIdOption(args[i]))
            continue;
        if (i + 1 >= args.size())
            throw std::runtime_error(args[i] + " needs a window id");
        if (!ParseWindowId(args[i + 1], target.Window))
            throw std::runtime_error("'" + args[i + 1] + "' is not a valid window id");
        byId = true;
        // Steps over the id, so that it is not itself examined as an option.
        ++i;
    }
    if (byId) {
        target.Music = false;
        return target;
    }
    if (xscreensaverWindow && *xscreensaverWindow && !ParseWindowId(xscreensaverWindow, target.Window))
        throw std::runtime_error(std::string("XSCREENSAVER_WINDOW '") + xscreensaverWindow +
                                 "' is not a valid window id");
    return target;
}

// Only the first argument decides.
TSaverMode ChooseMode(const std::vector<std::string>& args)
{
    if (args.empty())
        return TSaverMode::Configure;
    const std::string& a = args.front();
    // Each of these selects no mode by its letters, so taking them changes
    // no form that already had a meaning.
    if (IsHostedOption(a) || IsWindowIdOption(a))
        return TSaverMode::Hosted;
    if (a == "--help")
        return TSaverMode::Help;
    if (a == "--version")
        return TSaverMode::Version;
    auto upper = [&](size_t i) -> char {
        // The zero stands in for a missing character, so a one-letter argument can be tested like
        // a longer one.
        if (i >= a.size())
            return '\0';
        char c = a[i];
        return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
    };
    char c1 = upper(0), c2 = upper(1);
    // Looking at two characters accepts "s", "/s" and "-s" alike. The order settles a clash: "sc"
    // configures, because C is tried before S.
    if (c1 == 'C' || c2 == 'C')
        return TSaverMode::Configure;
    if (c1 == 'S' || c2 == 'S')
        return TSaverMode::Show;
    if (c1 == 'P' || c2 == 'P')
        return TSaverMode::Preview;
    return TSaverMode::None;
}

} // namespace lf
