#pragma once
// The material table: eight workpiece materials in section Material of the
// settings, each with a description, the surface speed for uncoated HSS in
// m/min and ft/min, and the speed factors of coated HSS, uncoated carbide and
// coated carbide.
#include <array>
#include <optional>
#include <string>

#include "platform/settings_store.h"

namespace morv {

constexpr int kMaterialRows = 8;
// The constraint settings' choice of the custom material (no table row).
constexpr int kCustomMaterial = 8;

struct MaterialRow {
    std::string desc;    // MatnDesc
    std::string fpm;     // IMatn, surface feet per minute
    std::string mpm;     // MMatn, surface metres per minute
    std::string factHC;  // FactHCn, coated HSS
    std::string factC;   // FactCn, uncoated carbide
    std::string factCC;  // FactCCn, coated carbide
};
using MaterialTable = std::array<MaterialRow, kMaterialRows>;

// Whole-number conversions between the speed columns, rounded half to even:
// 92 m/min is 302 ft/min, 300 ft/min is 91 m/min.
double MpmToFpm(double mpm);
double FpmToMpm(double fpm);
// The derived column's text for a master text; nothing when the master is
// not a number.
std::optional<std::string> ConvertSpeedText(const std::string& master, bool masterIsMetric);

// The unit flag of the material window: Metric of section Options, "True"
// when missing.
bool MaterialUnitMetric(const ISettingsStore& settings);

// The table as the window shows it: every field as stored; a derived
// speed (the column of the other unit) that is not a number is converted
// from its master (metric: m/min).
MaterialTable LoadMaterialTable(const ISettingsStore& settings, bool metric);
// The "Metal Defaults": the built-in descriptions, master speeds and
// factors, with the derived column converted.
MaterialTable MetalDefaults(bool metric);
// The first message about the table, or "" when it can be stored: every
// master speed and every factor must be a number greater than zero.
std::string CheckMaterialTable(const MaterialTable& table, bool metric);
// Stores the 48 keys (numbers with "." as separator).
void SaveMaterialTable(ISettingsStore& settings, const MaterialTable& table);

}  // namespace morv
