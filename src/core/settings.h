#pragma once
// The settings defaults written at every start, and the readers that turn a
// stored text into a number or a switch the same way everywhere.
#include <string>
#include <vector>

#include "platform/settings_store.h"

namespace morv {

struct SettingDefault {
    const char* section;
    const char* key;
    std::string value;
};

// Every default, in writing order (155 keys). machPath is the default of
// Options/Machpath: <home>/Morv/Gcode/Morv.tap on this system.
std::vector<SettingDefault> SettingDefaults(const std::string& machPath);
// The default G-code path under a home folder.
std::string DefaultMachPath(const std::string& homeDir);

// Writes value under the key when the key reads as the empty text.
void CreateRegKey(ISettingsStore& store, const std::string& section, const std::string& key,
                  const std::string& value);
// Writes the default of every key that reads as empty.
void SetupReg(ISettingsStore& store, const std::string& machPath);

// A stored number ("." or "," accepted); dflt when missing, empty or not a
// number.
double SettingNumber(const ISettingsStore& store, const std::string& section, const std::string& key,
                     double dflt = 0);
// A stored switch: "True", "1" or any non-zero number is on.
bool SettingFlag(const ISettingsStore& store, const std::string& section, const std::string& key,
                 bool dflt = false);
// Machine types of Constraint/EquipType.
enum EquipType : int { etMill = 0, etCutter = 1 };
// The machine type stored in the settings (0 when empty or unknown).
int ReadEquipType(const ISettingsStore& settings);

// The stored form of a switch written from a Boolean.
inline const char* FlagText(bool v) { return v ? "True" : "False"; }

}  // namespace morv
