// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// lumenfold-pack's command line: what to do, and the packing run it asks for.
#include "albumkit/PackOptions.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lf::pack {

extern const char Usage[];

struct TCommand {
    enum { Help, Inspect, Pack } Kind = Pack;
    std::string InspectPath;
    bool Json = false;
    TPackOptions Options;
};

// Raises EPackError for an unknown option or a bad value.
TCommand ParseCommandLine(const std::vector<std::string>& args);

// "1-11,20,35" -> 1..11, 20, 35.
std::vector<uint8_t> ParseEffects(const std::string& text);

// The name the command line gives an order code ("random", "forward",
// "backward"), which --inspect prints too; null for a code without one.
const char* OrderName(uint8_t code);

} // namespace lf::pack
