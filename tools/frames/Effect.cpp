// SPDX-License-Identifier: GPL-3.0-or-later
// lumenfold-frames effect: one frame of one transition, as the player draws
// it, onto a canvas (black unless given) from a picture (a test card unless
// given), with the random generator seeded so that runs repeat.
#include "Frames.h"
#include "TestCard.h"

#include "effects/Effect.h"
#include "platform/core/Random.h"
#include "platform/core/SysUtils.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string_view>

namespace lf::frames {

namespace {

std::map<std::string, std::string> Options(const std::vector<std::string>& args)
{
    std::map<std::string, std::string> out;
    for (size_t i = 0; i < args.size(); i += 2) {
        if (args[i].rfind("--", 0) != 0 || i + 1 >= args.size())
            throw Exception("bad argument '" + args[i] + "'");
        out[args[i]] = args[i + 1];
    }
    return out;
}

// A missing option gives the fallback, which is not checked against the range. A given one must be
// an integer from low to high, both included.
int32_t Number(const std::map<std::string, std::string>& o, const std::string& key, int32_t fallback, int32_t low,
               int32_t high)
{
    auto it = o.find(key);
    if (it == o.end())
        return fallback;
    auto v = TryStrToInt(it->second);
    if (!v || *v < low || *v > high)
        throw Exception("bad " + key + " '" + it->second + "'");
    return *v;
}

// A seed is any 32-bit value, written signed or unsigned (decimal, or hex
// after "$" or "0x"): -1 and 4294967295 are the same seed.
uint32_t Seed(const std::map<std::string, std::string>& o)
{
    auto it = o.find("--seed");
    if (it == o.end())
        return 1;
    std::string_view text = it->second;
    // The sign is taken off by hand, because from_chars accepts neither "-" nor "+" for an
    // unsigned type.
    bool negative = !text.empty() && text[0] == '-';
    if (negative || (!text.empty() && text[0] == '+'))
        text.remove_prefix(1);
    int base = 10;
    if (text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0)
        text.remove_prefix(2), base = 16;
    else if (text.rfind("$", 0) == 0)
        text.remove_prefix(1), base = 16;
    uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // The whole text must be used up, so "12x" is refused, as is a bare sign or prefix; a number
    // too big for 64 bits sets error.
    bool whole = !text.empty() && error == std::errc() && end == text.data() + text.size();
    // A negative seed may reach 2^31 in size, any other 2^32 - 1: -2147483648 is accepted,
    // -2147483649 is not.
    if (!whole || value > (negative ? uint64_t(1) << 31 : uint64_t(UINT32_MAX)))
        throw Exception("bad --seed '" + it->second + "'");
    // Unsigned subtraction wraps, so -1 becomes 0 - 1 = 4294967295.
    return negative ? uint32_t(0u - uint32_t(value)) : uint32_t(value);
}

// Images are not scaled to fit: one that differs from --size throws.
void LoadSized(const std::string& path, int32_t w, int32_t h, TBitmap& bitmap)
{
    LoadImage(path, bitmap);
    if (bitmap.Width() != w || bitmap.Height() != h)
        throw Exception(path + " is not " + std::to_string(w) + "x" + std::to_string(h));
}

} // namespace

int RunEffect(const std::vector<std::string>& args)
{
    auto o = Options(args);
    // Checked up front because o[...] below would quietly insert an empty string for a missing
    // option. It also means the fallbacks for effect and progress are not used.
    if (!o.count("--effect") || !o.count("--progress") || !o.count("--size") || !o.count("--out"))
        throw Exception("effect needs --effect, --progress, --size and --out");
    int32_t w = 0, h = 0;
    ParseSize(o["--size"], w, h);
    int32_t effect = Number(o, "--effect", 0, 0, 255);
    int32_t progress = Number(o, "--progress", 0, 0, 255);
    int32_t step = Number(o, "--step", 4, 0, 65535);
    uint32_t seed = Seed(o);

    TBitmap picture, target(w, h);
    if (o.count("--picture"))
        LoadSized(o["--picture"], w, h, picture);
    else
        MakeTestCard(picture, w, h);
    if (o.count("--canvas"))
        LoadSized(o["--canvas"], w, h, target);

    // Declared ahead of the player, so the seed is set before the player is built and draws.
    TFixedSeed fixed{seed};
    TEffect player(target.Canvas(), w, h);
    player.FThreaded = false;
    player.FManual = true; // every SetProgress draws exactly one frame
    // The ranges given to Number make these narrowing casts lossless: up to 255 fits uint8_t, up
    // to 65535 fits uint16_t.
    player.FEffectType = uint8_t(effect);
    player.FStep = uint16_t(step);
    player.SetPicture(&picture);
    player.SetProgress(uint8_t(progress));
    SavePng(target, o["--out"]);
    return 0;
}

} // namespace lf::frames
