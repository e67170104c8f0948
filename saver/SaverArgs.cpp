// SPDX-License-Identifier: GPL-3.0-or-later
#include "saver/SaverArgs.h"

#include "settings/SaverChoice.h"

#include <charconv>

namespace lf {

namespace {

// Turns the words of the command line into a TSaverArgs or a one-line error, without touching
// files. A single pass collects values and notes which options were seen; rules about combinations
// wait until the pass is over, so the order of options does not matter. Seconds applies the wide
// range for trying out, and the narrower range for a delay to keep is applied only with --choose.
std::optional<int32_t> Seconds(const std::string& text)
{
    int32_t value = 0;
    const char* end = text.data() + text.size();
    auto [at, error] = std::from_chars(text.data(), end, value);
    // The whole text must be a number: "300s" stops at the "s" and is refused, as are "", "+5", "
    // 5" and a value too large for 32 bits.
    if (error != std::errc() || at != end || value < 1 || value > MaxArgIdleSeconds)
        return std::nullopt;
    return value;
}

} // namespace

TSaverArgsResult ParseSaverArgs(const std::vector<std::string>& args)
{
    TSaverArgsResult r;
    // Returns the result with Error set; Args may hold values read before the failure, so a caller
    // must look at Error first.
    auto fail = [&](std::string error) {
        r.Error = std::move(error);
        return r;
    };
    bool albumGiven = false, chooseGiven = false, statusGiven = false;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string word = args[i], value;
        bool inline_ = false;
        // Only words that begin with "--" are split, and at the first "=": "--album=/a=b" gives
        // the word "--album" and the value "/a=b".
        if (size_t eq = word.find('='); word.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = word.substr(eq + 1);
            word.resize(eq);
            inline_ = true;
        }
        auto takeValue = [&]() -> bool {
            if (inline_)
                return true;
            if (i + 1 >= args.size())
                return false;
            // Moves the loop's own index, so the value is not read again as an option.
            value = args[++i];
            return true;
        };
        // Help and version win at once: words after them are not checked, though an error in an
        // earlier word is still reported.
        if (word == "--help" || word == "-h") {
            r.Args.Action = TSaverAction::Help;
            return r;
        }
        if (word == "--version") {
            r.Args.Action = TSaverAction::Version;
            return r;
        }
        if (word == "--idle-time") {
            if (!takeValue())
                return fail("--idle-time needs a number of seconds");
            // When the option is repeated, the last value stays.
            r.Args.IdleSeconds = Seconds(value);
            if (!r.Args.IdleSeconds)
                return fail("--idle-time takes whole seconds from 1 to " + std::to_string(MaxArgIdleSeconds) +
                            ", not '" + value + "'");
        } else if (word == "--album" || word == "--choose") {
            // Catches both a missing word and an empty one, as in "--album=".
            if (!takeValue() || value.empty())
                return fail(word + " needs an album file");
            (word == "--album" ? albumGiven : chooseGiven) = true;
            // Both options fill the same field, which is one reason why giving both is refused
            // below.
            r.Args.Album = value;
        } else if (word == "--status") {
            statusGiven = true;
        } else {
            // Quotes the original argument, because word has already lost its "=value" part.
            return fail("unknown argument '" + args[i] + "'");
        }
    }
    if (chooseGiven && albumGiven)
        return fail("--choose sets the album to play; --album goes with a run or --status, not with it");
    if (chooseGiven && statusGiven)
        return fail("--choose and --status are done one at a time");
    // A delay that is valid for a single run may still be outside what the settings accept, so it
    // is refused here before ChooseAlbum can store it.
    if (chooseGiven && r.Args.IdleSeconds &&
        (*r.Args.IdleSeconds < MinIdleSeconds || *r.Args.IdleSeconds > MaxIdleSeconds))
        return fail("an idle time to keep is " + std::to_string(MinIdleSeconds) + " to " +
                    std::to_string(MaxIdleSeconds) + " s; shorter ones are for trying out, with --idle-time alone");
    r.Args.Action = chooseGiven ? TSaverAction::Choose : statusGiven ? TSaverAction::Status : TSaverAction::Run;
    return r;
}

// One text for two uses: main prints it on stdout for --help and on stderr after an error.
const char* SaverUsage()
{
    return "Usage: lumenfold-saver [--idle-time SECONDS] [--album FILE]\n"
           "       lumenfold-saver --choose FILE [--idle-time SECONDS]\n"
           "       lumenfold-saver --status\n"
           "\n"
           "Plays the chosen album's show when the session has been idle for a while,\n"
           "and ends it when the keyboard or the pointer is used again.\n"
           "\n"
           "  --idle-time SECONDS  idle time before the show (default: the chosen delay,\n"
           "                       else 300); with --choose, the delay to keep\n"
           "  --album FILE         play this album instead of the chosen one\n"
           "  --choose FILE        make FILE the chosen album (no root needed)\n"
           "  --status             the session, the idle source, the album, other savers\n"
           "  --help, --version\n"
           "\n"
           "The choice lives in $XDG_CONFIG_HOME/lumenfold/saver.ini. See lumenfold-saver(1).\n";
}

} // namespace lf
