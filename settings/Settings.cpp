// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/Settings.h"

#include "platform/core/IniFile.h"

namespace lf {

std::string SettingsFileName() { return GetWindowsDir() + SettingsProduct + " ScreenSaver.INI"; }

TSettings LoadSettings()
{
    const TIniFile ini(SettingsFileName());
    auto readInt = [&](TSetting s) {
        return ini.ReadInteger(SettingsSection, SettingInfo(s).Key, SettingInfo(s).Default);
    };
    TSettings s;
    s.EffectSeq = static_cast<uint8_t>(readInt(TSetting::EffectSeq));
    s.PhotoSeq = static_cast<uint8_t>(readInt(TSetting::PhotoSeq));
    s.PhotoDelay = readInt(TSetting::PhotoDelay);
    s.EffectDelay = readInt(TSetting::EffectDelay);
    const TSettingInfo& sound = SettingInfo(TSetting::PlaySound);
    s.PlaySound = ini.ReadBool(SettingsSection, sound.Key, sound.Default != 0);
    return s;
}

TSettings TSettings::Load() { return LoadSettings(); }

void SaveSettings(const TSettings& settings)
{
    // One replacement of the file for all five: two dialogs saving at once,
    // or a save cut short, never leave a mix of two sets of choices.
    auto entry = [](TSetting s, std::string value) {
        return TIniEntry{SettingsSection, SettingInfo(s).Key, std::move(value)};
    };
    TIniFile ini(SettingsFileName());
    ini.WriteEntries({
        entry(TSetting::EffectSeq, IniInteger(settings.EffectSeq)),
        entry(TSetting::PhotoSeq, IniInteger(settings.PhotoSeq)),
        entry(TSetting::PhotoDelay, IniInteger(settings.PhotoDelay)),
        entry(TSetting::EffectDelay, IniInteger(settings.EffectDelay)),
        entry(TSetting::PlaySound, IniBool(settings.PlaySound)),
    });
}

} // namespace lf
