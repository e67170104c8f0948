// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The user's screen saver: which album plays when the session is idle, and
// after how long. One file per user, $XDG_CONFIG_HOME/lumenfold/saver.ini
// (section [Saver], keys Album and IdleSeconds), apart from the show's
// settings file: it belongs to the installed saver, the idle service and
// the album maker, which all read and set it, and changing it needs no
// root.
#include <cstdint>
#include <string>

namespace lf {

inline constexpr int32_t DefaultIdleSeconds = 300;
// Shorter than this is a typo, not an idle time; longer is a day.
inline constexpr int32_t MinIdleSeconds = 10;
inline constexpr int32_t MaxIdleSeconds = 86400;

struct TSaverChoice {
    // The chosen album's absolute path; empty when none was chosen.
    std::string Album;
    int32_t IdleSeconds = DefaultIdleSeconds;
    bool operator==(const TSaverChoice&) const = default;
};

// GetWindowsDir() + "lumenfold/saver.ini".
std::string SaverChoiceFileName();

// What the file says; a missing file, key or bad value gives the default (an
// idle time out of range too).
TSaverChoice LoadSaverChoice();

// Writes both keys in one replacement of the file, the album made absolute
// (against the current folder). Raises Exception("Unable to write to
// <path>: <reason>") when refused; the old file then stays.
void SaveSaverChoice(const TSaverChoice& choice);

} // namespace lf
