/*
 * Builds one ordered list of section, key and text defaults and fills a settings store from it,
 * leaving any non-empty stored text as it is. SetupReg walks the list and hands each entry to
 * CreateRegKey, which reads before it writes and keeps a failed write from ending the walk. The
 * reading functions go the other way: they fetch the text, convert it and fall back to the
 * caller's default. They hold no state of their own, so a changed setting shows at the next read.
 */
#include "core/settings.h"

#include "core/numtext.h"
#include "core/tracer.h"

namespace morv {

// Plain concatenation: "/home/u" gives "/home/u/Morv/Gcode/Morv.tap", so pass the folder without a
// trailing slash.
std::string DefaultMachPath(const std::string& homeDir) { return homeDir + "/Morv/Gcode/Morv.tap"; }

// The list is assembled afresh on each call, because machPath goes into it. Section and key are
// bare pointers in SettingDefault, so they must point at text that outlives the returned vector:
// string literals, or the static matKeys below.
std::vector<SettingDefault> SettingDefaults(const std::string& machPath) {
    std::vector<SettingDefault> d = {
        {"Setup", "Top", "165"},
        {"Setup", "Left", "165"},
        {"Setup", "Height", "10905"},
        {"Setup", "Width", "10215"},
        {"Setup", "WindowState", "0"},
        {"Font", "FontName", "DejaVu Sans"},
        {"Font", "FontSize", "12"},
        {"Options", "Metric", "False"},
        {"Options", "Controller", "0"},
        {"Options", "Machpath", machPath},
        {"Options", "MQDescType", "0"},
        {"Options", "Reload", "1"},
        {"Options", "AbsIJ", "False"},
        {"Options", "DXFCOU", "0.0003"},
        {"Options", "DXFremove", "0"},
        {"Options", "DXFjoin", "1"},
        {"Options", "CADbut", "0"},
        {"Options", "CADbutname", "Launch CAD"},
        {"Options", "CADbutpath", ""},
        {"Options", "HomeStart", "1"},
        {"Options", "HomeEnd", "1"},
        {"Options", "CanG98", "False"},
        {"Options", "GblkPS", ""},
        {"Options", "GblkPE", ""},
        {"Options", "GblkMQS", ""},
        {"Options", "GblkMQE", ""},
        {"Options", "4thsetup", "0"},
        {"Options", "4thMaxAng", "2"},
        {"Options", "4thMaxLen", "0.01"},
        {"Options", "4thdir", "0"},
        {"Options", "Gridmm", "10"},
        {"Options", "Gridin", "1"},
        {"Options", "ShowAxis", "0"},
        {"Options", "ShowGrid", "0"},
    };
    // Position i in these arrays belongs to the key name at position i of kF or kS, so the arrays
    // must keep the same length and order.
    static const char* const kFeedPct[7] = {"100", "90", "80", "70", "50", "30", "10"};
    static const char* const kSpeedPct[7] = {"100", "90", "70", "50", "30", "20", "10"};
    static const char* const kFeedCol[7] = {"16777215", "14145535", "11316479", "8421631",
                                            "5658367",  "2829311",  "255"};
    static const char* const kSpeedCol[7] = {"16777215", "16766935", "16755884", "16744576",
                                             "16733782", "16722731", "16711680"};
    static const char* const kF[7] = {"F0", "F1", "F2", "F3", "F4", "F5", "F6"};
    static const char* const kS[7] = {"S0", "S1", "S2", "S3", "S4", "S5", "S6"};
    // For i = 3 this adds Options/F3 = "70", and the next loop adds Options/S3 = "50".
    for (int i = 0; i < 7; ++i) d.push_back({"Options", kF[i], kFeedPct[i]});
    for (int i = 0; i < 7; ++i) d.push_back({"Options", kS[i], kSpeedPct[i]});
    // The mm and in entries are separate settings with round values, not conversions of one
    // another: MaxFeedmm is 250 while MaxFeedin is 10, which would be 254 mm. Changing one does
    // not change the other.
    const std::vector<SettingDefault> constraint = {
        {"Constraint", "EquipType", "0"}, {"Constraint", "MaxFeedmm", "250"}, {"Constraint", "MaxFeedin", "10"},
        {"Constraint", "MaxRPM", "1000"}, {"Constraint", "SafeZmm", "20"},    {"Constraint", "SafeZin", "1"},
        {"Constraint", "TPlanemm", "2"},  {"Constraint", "TPlanein", "0.1"},  {"Constraint", "TPprog", "1"},
        {"Constraint", "Material", "0"},  {"Constraint", "MatUPM", "78"},
    };
    d.insert(d.end(), constraint.begin(), constraint.end());
    const std::vector<SettingDefault> color = {
        {"Color", "SDA", "0"},        {"Color", "Head", "2139610"},  {"Color", "Draw", "16777215"},
        {"Color", "Arc", "16777215"}, {"Color", "Jump", "255"},      {"Color", "Jconst", "16711680"},
        {"Color", "Warp", "255"},     {"Color", "Wconst", "16711680"}, {"Color", "Axis", "5921370"},
        {"Color", "Grid", "3947580"},
    };
    d.insert(d.end(), color.begin(), color.end());
    // The same key names as the percentages above, kept apart only by the section: Options/F0 is
    // "100" and Color/F0 is "16777215".
    for (int i = 0; i < 7; ++i) d.push_back({"Color", kF[i], kFeedCol[i]});
    for (int i = 0; i < 7; ++i) d.push_back({"Color", kS[i], kSpeedCol[i]});

    // The six material arrays are parallel, with one index for one material. Index 1 is "Hard
    // Steel (Tool Steel)" with MMat1 "6", IMat1 "20", FactHC1 "2.5", FactC1 "5" and FactCC1 "7.5".
    // A material inserted in one array must be inserted in the others too.
    static const char* const kMatDesc[8] = {"Light Metals (Aluminum)",
                                            "Hard Steel (Tool Steel)",
                                            "Medium Steel",
                                            "Light Steel",
                                            "Stainless (Free machining)",
                                            "Stainless (Hard)",
                                            "Copper Alloy (Free machining)",
                                            "Copper Alloy (Bronze, low lead Brass)"};
    static const char* const kMMat[8] = {"92", "6", "19", "25", "22", "10", "61", "46"};
    static const char* const kIMat[8] = {"300", "20", "60", "80", "72", "30", "200", "150"};
    static const char* const kHC[8] = {"1.3", "2.5", "1.5", "1.3", "1.2", "2.1", "1.4", "1.3"};
    static const char* const kC[8] = {"1.7", "5", "2.8", "2.6", "2.4", "4.3", "2.4", "2.25"};
    static const char* const kCC[8] = {"2", "7.5", "3.6", "2.8", "3", "6.5", "3", "2.75"};
    // Key names are built once and kept for the life of the program.
    static const std::vector<std::string> matKeys = [] {
        std::vector<std::string> k;
        // The prefixes stand in the same order as the arrays in matValues after kMatDesc; swapping
        // two here would store values under the wrong keys.
        const char* prefixes[5] = {"MMat", "IMat", "FactHC", "FactC", "FactCC"};
        for (int i = 0; i < 8; ++i) k.push_back("Mat" + std::to_string(i) + "Desc");
        for (const char* p : prefixes)
            for (int i = 0; i < 8; ++i) k.push_back(p + std::to_string(i));
        return k;
    }();
    const char* const* matValues[6] = {kMatDesc, kMMat, kIMat, kHC, kC, kCC};
    // Keys lie in blocks of eight, one block for each array. With t = 2 and i = 3 the index is 19,
    // which is "IMat3", and its value is kIMat[3], "80".
    for (int t = 0; t < 6; ++t)
        for (int i = 0; i < 8; ++i) d.push_back({"Material", matKeys[static_cast<std::size_t>(t * 8 + i)].c_str(), matValues[t][i]});

    // The T0 keys hold the data of tool 0, the manual tool, which has no place in the tool table.
    const std::vector<SettingDefault> rest = {
        {"Tool", "T0mat", "0"},       {"Tool", "T0coat", "0"},       {"Tool", "T0type", "1"},
        {"Tool", "T0teeth", "2"},     {"Tool", "T0plunge", "50"},    {"Tool", "T0unit", "0"},
        {"Tool", "T0TLmin", ".001"},  {"Tool", "T0TLmax", ".01"},    {"PA", "IAngle", "135"},
        {"PA", "IDist", ".1"},        {"PA", "IFeed", "1"},          {"PA", "MAngle", "135"},
        {"PA", "MDist", "2"},         {"PA", "MFeed", "25"},         {"Gear", "DP", "32"},
        {"Gear", "Module", "0.8"},    {"BackPlot", "Xaxis", "140"},  {"BackPlot", "Yaxis", "35840"},
        {"BackPlot", "Zaxis", "12451840"}, {"BackPlot", "Rapid", "255"}, {"BackPlot", "Line", "65280"},
        {"BackPlot", "Arc", "16711680"}, {"BackPlot", "HLcut", "16777215"}, {"BackPlot", "HLrapid", "65535"},
    };
    d.insert(d.end(), rest.begin(), rest.end());
    return d;
}

void CreateRegKey(ISettingsStore& store, const std::string& section, const std::string& key,
                  const std::string& value) {
    MORV_TRACE("CreateRegKey");
    try {
        // Some defaults are empty themselves, such as Options/CADbutpath, so while they stay empty
        // they are saved again on each run. A stored "0" or "False" is not empty and is kept.
        if (store.GetSetting(section, key).empty()) store.SaveSetting(section, key, value);
    } catch (const MorvError& e) {
        // One key that cannot be written does not stop the others.
        ErrH.HandleError(e);
    }
}

void SetupReg(ISettingsStore& store, const std::string& machPath) {
    MORV_TRACE("SetupReg");
    // Each failing key is reported on its own by CreateRegKey. Only MorvError is caught there;
    // another exception type would leave this loop and skip the remaining keys.
    for (const SettingDefault& d : SettingDefaults(machPath)) CreateRegKey(store, d.section, d.key, d.value);
}

double SettingNumber(const ISettingsStore& store, const std::string& section, const std::string& key,
                     double dflt) {
    return NumberOr(store.GetSetting(section, key), dflt);
}

bool SettingFlag(const ISettingsStore& store, const std::string& section, const std::string& key, bool dflt) {
    std::string v = store.GetSetting(section, key);
    if (v.empty()) return dflt;
    // Only these two spellings of each word are matched; another, such as "TRUE", goes on to
    // ParseNumber.
    if (v == "True" || v == "true") return true;
    if (v == "False" || v == "false") return false;
    auto n = ParseNumber(v);
    // Zero is off and another number is on, so "2" gives true. Text that ParseNumber rejects gives
    // dflt, not false.
    return n ? *n != 0 : dflt;
}

int ReadEquipType(const ISettingsStore& settings) {
    const double v = SettingNumber(settings, "Constraint", "EquipType", 0);
    // Only a value that rounds to exactly 1 selects the cutter. Other numbers, such as 2, and text
    // that is not a number, read as 0 above, give etMill.
    return RoundHalfEven(v) == 1.0 ? etCutter : etMill;
}

}  // namespace morv
