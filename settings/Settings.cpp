#include "settings/Settings.h"

#include "platform/core/IniFile.h"

namespace lf {

std::string SettingsFileName()
{
    return GetWindowsDir() + SettingsProduct + " ScreenSaver.INI";
}

void LoadSettings(uint8_t& effectOrder, uint8_t& photoOrder, int32_t& effectDelay, int32_t& photoDelay,
                  bool& playSound)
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

void SaveSettings(uint8_t effectOrder, uint8_t photoOrder, int32_t effectDelay, int32_t photoDelay,
                  bool playSound)
{
    TIniFile ini(SettingsFileName());
    ini.WriteInteger(SettingsSection, SettingInfo(TSetting::EffectSeq).Key, effectOrder);
    ini.WriteInteger(SettingsSection, SettingInfo(TSetting::PhotoSeq).Key, photoOrder);
    ini.WriteInteger(SettingsSection, SettingInfo(TSetting::PhotoDelay).Key, photoDelay);
    ini.WriteInteger(SettingsSection, SettingInfo(TSetting::EffectDelay).Key, effectDelay);
    ini.WriteBool(SettingsSection, SettingInfo(TSetting::PlaySound).Key, playSound);
}

} // namespace lf
