// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The five settings of the show, kept in one INI file shared by every
// program file built from this player. The table below is the only place
// that names a key, its default and the range the options dialog offers.
#include "platform/core/Order.h"

#include <array>
#include <cstdint>
#include <string>

namespace lf {

enum class TSetting { EffectSeq, PhotoSeq, PhotoDelay, EffectDelay, PlaySound };

struct TSettingInfo {
    const char* Key;
    int32_t Default;
    int32_t Min, Max; // what the options dialog offers
};

// What one step of each delay stands for.
inline constexpr int32_t PhotoDelayUnitMs = 1000; // PhotoDelay counts seconds
inline constexpr int32_t EffectDelayUnitMs = 10;  // EffectDelay counts 10 ms steps

// In file order: the order of reading and of writing. The dialog offers the
// two orders random and forward (backward can be stored by hand only).
inline constexpr std::array<TSettingInfo, 5> SettingsTable{{
    {"Effect Seq", OrderCode(TOrder::Forward), OrderCode(TOrder::Random), OrderCode(TOrder::Forward)},
    {"Photo Seq", OrderCode(TOrder::Forward), OrderCode(TOrder::Random), OrderCode(TOrder::Forward)},
    {"PhotoDelay", 3, 1, 10}, // seconds between slide changes
    {"EffectDelay", 4, 2, 8}, // frame time in EffectDelayUnitMs steps
    {"Play Sound", 1, 0, 1},  // boolean
}};

constexpr const TSettingInfo& SettingInfo(TSetting s) { return SettingsTable[static_cast<size_t>(s)]; }

inline constexpr const char* SettingsSection = "ScreenSaver";
inline constexpr const char* SettingsProduct = "Lumenfold";

// GetWindowsDir() + "Lumenfold ScreenSaver.INI", built anew on every call.
std::string SettingsFileName();

// The five settings as one value, each field starting at its row's default;
// the show, the options dialog and the tests pass them by field name.
struct TSettings {
    uint8_t EffectSeq = uint8_t(SettingInfo(TSetting::EffectSeq).Default);
    uint8_t PhotoSeq = uint8_t(SettingInfo(TSetting::PhotoSeq).Default);
    int32_t EffectDelay = SettingInfo(TSetting::EffectDelay).Default;
    int32_t PhotoDelay = SettingInfo(TSetting::PhotoDelay).Default;
    bool PlaySound = SettingInfo(TSetting::PlaySound).Default != 0;

    // LoadSettings, under the name the show reads its settings by.
    static TSettings Load();
    bool operator==(const TSettings&) const = default;
};

// Reads the five settings; a missing file, key or unreadable value gives the
// default. The two orders keep the low 8 bits of what the file holds; the
// delays are taken as they are, without range checks.
TSettings LoadSettings();

// Writes all five, in file order, in one replacement of the file: it holds
// either all of them or, when the write is refused, none (the old file stays
// as it was). Raises Exception("Unable to write to <path>: <reason>") then.
void SaveSettings(const TSettings& settings);

} // namespace lf
