/*
 * Loads, fills in, checks and stores the table of material speeds and factors, whose fields stay
 * text throughout. The metric flag names the master speed column, m/min when true and ft/min when
 * false; the other column is derived from it. Loading derives only speeds that are not numbers,
 * while the defaults derive the whole column. A table to be stored should pass CheckMaterialTable
 * first, as SaveMaterialTable does no checking of its own.
 */
#include "ops/materials.h"

#include "core/numtext.h"
#include "core/settings.h"
#include "core/tracer.h"
#include "ops/tool_input.h"

namespace morv {

namespace {

// The columns are description, ft/min, m/min and the three factors in the order of MaterialRow,
// which MetalDefaults relies on when it picks them by index.
constexpr const char* kDefaults[kMaterialRows][6] = {
    {"Light Metals (Aluminum)", "300", "92", "1.3", "1.7", "2"},
    {"Hard Steel (Tool Steel)", "20", "6", "2.5", "5", "7.5"},
    {"Medium Steel", "60", "18", "1.5", "2.8", "3.6"},
    {"Light Steel", "80", "25", "1.3", "2.6", "2.8"},
    {"Stainless (Free machining)", "72", "22", "1.2", "2.5", "3"},
    {"Stainless (Hard)", "30", "10", "2.1", "4.3", "6.5"},
    {"Copper Alloy (Free machining)", "200", "61", "1.4", "2.4", "3"},
    {"Copper Alloy (Bronze, low lead Brass)", "150", "46", "1.3", "2.25", "2.75"},
};

std::string Key(const char* prefix, int row) { return prefix + std::to_string(row); }

// Fills the derived column of every row from its master column; with
// onlyMissing, only where the derived speed is not a number.
void Derive(MaterialTable& t, bool metric, bool onlyMissing = false) {
    for (auto& r : t) {
        std::string& derived = metric ? r.fpm : r.mpm;
        if (onlyMissing && ParseNumber(derived)) continue;
        // A master that is not a number gives no conversion, and the derived text then stays as it
        // is.
        if (auto d = ConvertSpeedText(metric ? r.mpm : r.fpm, metric)) derived = *d;
    }
}

}  // namespace

// 1000 / 25.4 is the number of inches in a metre, and 12 of them make a foot. Rounding to whole
// numbers means a round trip can drift: 300 ft/min becomes 91 m/min, which converts back to 299.
double MpmToFpm(double mpm) { return RoundHalfEven(mpm * (1000 / 25.4) / 12); }
double FpmToMpm(double fpm) { return RoundHalfEven(fpm * 12 / (1000 / 25.4)); }

std::optional<std::string> ConvertSpeedText(const std::string& master, bool masterIsMetric) {
    auto v = ParseNumber(master);
    if (!v) return std::nullopt;
    return NumText(masterIsMetric ? MpmToFpm(*v) : FpmToMpm(*v));
}

bool MaterialUnitMetric(const ISettingsStore& s) { return SettingFlag(s, "Options", "Metric", true); }

MaterialTable LoadMaterialTable(const ISettingsStore& s, bool metric) {
    MORV_TRACE("LoadMaterialTable");
    MaterialTable t;
    for (int i = 0; i < kMaterialRows; ++i) {
        auto& r = t[static_cast<std::size_t>(i)];
        r.desc = s.GetSetting("Material", "Mat" + std::to_string(i) + "Desc");
        r.fpm = s.GetSetting("Material", Key("IMat", i));
        r.mpm = s.GetSetting("Material", Key("MMat", i));
        r.factHC = s.GetSetting("Material", Key("FactHC", i));
        r.factC = s.GetSetting("Material", Key("FactC", i));
        r.factCC = s.GetSetting("Material", Key("FactCC", i));
    }
    // The stored speed of the other unit stands as long as the master is
    // not changed: the two columns of a row are kept as a pair (92 m/min
    // beside 300 ft/min), and a window confirmed unchanged changes neither.
    Derive(t, metric, true);
    return t;
}

MaterialTable MetalDefaults(bool metric) {
    MaterialTable t;
    for (int i = 0; i < kMaterialRows; ++i) {
        const auto* d = kDefaults[i];
        // The derived speed is left empty here and filled by Derive below, so the built-in figure
        // of the other unit is not used: in metric, 92 m/min gives 302 ft/min, not the 300 of the
        // table.
        t[static_cast<std::size_t>(i)] = {d[0], metric ? "" : d[1], metric ? d[2] : "", d[3], d[4], d[5]};
    }
    Derive(t, metric);
    return t;
}

// Stops at the first bad row and tests its speed before its factors. The derived speed is not
// tested. Text that is not a number fails the same way as zero or a negative value.
std::string CheckMaterialTable(const MaterialTable& t, bool metric) {
    auto positive = [](const std::string& text) {
        auto v = ParseNumber(text);
        return v && *v > 0;
    };
    for (int i = 0; i < kMaterialRows; ++i) {
        const auto& r = t[static_cast<std::size_t>(i)];
        // Rows are counted from 1 for the user, so index 2 reads "row 3 (Medium Steel)", or just
        // "row 3" without a description.
        std::string row = "row " + std::to_string(i + 1) + (r.desc.empty() ? "" : " (" + r.desc + ")");
        if (!positive(metric ? r.mpm : r.fpm))
            return std::string("The surface speed in ") + (metric ? "meters/min" : "feet/min") + " of " + row +
                   " must be a number greater than zero";
        if (!positive(r.factHC) || !positive(r.factC) || !positive(r.factCC))
            return "The factors of " + row + " must be numbers greater than zero";
    }
    return {};
}

void SaveMaterialTable(ISettingsStore& s, const MaterialTable& t) {
    MORV_TRACE("SaveMaterialTable");
    for (int i = 0; i < kMaterialRows; ++i) s.SaveSetting("Material", "Mat" + std::to_string(i) + "Desc", t[static_cast<std::size_t>(i)].desc);
    // Stores one field of all eight rows under its key prefix, the field being chosen by member
    // pointer. Numbers pass through StoredNumberText, while the descriptions above are stored as
    // they stand.
    auto column = [&](const char* prefix, std::string MaterialRow::*field) {
        for (int i = 0; i < kMaterialRows; ++i)
            s.SaveSetting("Material", Key(prefix, i), StoredNumberText(t[static_cast<std::size_t>(i)].*field));
    };
    column("IMat", &MaterialRow::fpm);
    column("MMat", &MaterialRow::mpm);
    column("FactHC", &MaterialRow::factHC);
    column("FactC", &MaterialRow::factC);
    column("FactCC", &MaterialRow::factCC);
}

}  // namespace morv
