// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// lumenfold-saver's command line:
//
//   lumenfold-saver [--idle-time SECONDS] [--album FILE]   run as the idle service
//   lumenfold-saver --choose FILE [--idle-time SECONDS]    set the chosen album (and the delay)
//   lumenfold-saver --status [--idle-time S] [--album F]   what the service finds and would do
//
// Each option also takes its value after "=". Nothing is read or checked
// here beyond the words: the album file is the caller's to check.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lf {

enum class TSaverAction { Run, Choose, Status, Help, Version };

// The command line's longest idle time; the shortest is a second, for
// trying the service out (a delay to keep in the settings is at least
// MinIdleSeconds).
inline constexpr int32_t MaxArgIdleSeconds = 86400;

struct TSaverArgs {
    TSaverAction Action = TSaverAction::Run;
    std::optional<int32_t> IdleSeconds; // --idle-time
    std::string Album;                  // --album's FILE, or --choose's
    bool operator==(const TSaverArgs&) const = default;
};

struct TSaverArgsResult {
    TSaverArgs Args;
    std::string Error; // empty when the words made sense; else what is wrong, in a line
};

// Args: the arguments after the program's name.
TSaverArgsResult ParseSaverArgs(const std::vector<std::string>& args);

// What --help prints.
const char* SaverUsage();

} // namespace lf
