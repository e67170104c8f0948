// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/Settings.h"

#include "platform/core/IniFile.h"

namespace lf {

std::string SettingsFileName() { return GetWindowsDir() + SettingsProduct + " ScreenSaver.INI"; }

void LoadSettings(uint8_t& effectOrder, uint8_t& photoOrder, int32_t& effectDelay, int32_t& photoDelay, bool& playSound)
{
    const TIniFile ini(SettingsFileName());
    auto readInt = [&](TSetting s) {
        return ini.ReadInteger(SettingsSection, SettingInfo(s).Key, SettingInfo(s).Default);
    };
    effectOrder = static_cast<uint8_t>(readInt(TSetting::EffectSeq));
    photoOrder = static_cast<uint8_t>(readInt(TSetting::PhotoSeq));
    photoDelay = readInt(TSetting::PhotoDelay);
    effectDelay = readInt(TSetting::EffectDelay);
    const TSettingInfo& sound = SettingInfo(TSetting::PlaySound);
    playSound = ini.ReadBool(SettingsSection, sound.Key, sound.Default != 0);
}

void SaveSettings(uint8_t effectOrder, uint8_t photoOrder, int32_t effectDelay, int32_t photoDelay, bool playSound)
{
    // One replacement of the file for all five: two dialogs saving at once,
    // or a save cut short, never leave a mix of two sets of choices.
    auto entry = [](TSetting s, std::string value) {
        return TIniEntry{SettingsSection, SettingInfo(s).Key, std::move(value)};
    };
    TIniFile ini(SettingsFileName());
    ini.WriteEntries({
        entry(TSetting::EffectSeq, IniInteger(effectOrder)),
        entry(TSetting::PhotoSeq, IniInteger(photoOrder)),
        entry(TSetting::PhotoDelay, IniInteger(photoDelay)),
        entry(TSetting::EffectDelay, IniInteger(effectDelay)),
        entry(TSetting::PlaySound, IniBool(playSound)),
    });
}

} // namespace lf
