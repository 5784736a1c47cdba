/*
 * Backs the constraint page: it checks what is typed or clicked and writes it to the settings.
 * Lengths and feeds are stored twice, under an active key and under one with the unit's suffix;
 * ChangeUnits later copies the suffixed values of the new unit over the active ones. MatUPM holds
 * the surface speed in force, whether it comes from the material table or from the custom box.
 * LoadPage reads the active keys back to fill the page.
 */
#include "ops/constraint_settings.h"

#include "core/numtext.h"
#include "core/settings.h"
#include "core/tracer.h"
#include "core/validate.h"
#include "ops/materials.h"
#include "ops/tool_input.h"

namespace morv {

namespace {

constexpr const char* kSection = "Constraint";

struct BoxRule {
    const char* key;        // the active key
    bool unitPair;          // also stored under key + "mm" / "in"
    bool zeroAllowed;
    const char* message;
};

// UPM leaves the switch and takes the return below it, so a value without a case of its own would
// get the UPM rule too.
BoxRule RuleOf(ConstraintBox box) {
    switch (box) {
        case ConstraintBox::SafeZ: return {"SafeZ", true, false, "Safe Z must be a number greater than zero"};
        case ConstraintBox::TransitPlane:
            return {"TPlane", true, true, "Rapid/Feed transition must be a number of zero or more"};
        case ConstraintBox::MaxFeed: return {"MaxFeed", true, false, "Max Feed must be a number greater than zero"};
        case ConstraintBox::MaxRPM:
            return {"MaxRPM", false, false, "Max Spindle must be a number greater than zero"};
        case ConstraintBox::UPM: break;
    }
    return {"CustomUPM", false, false, "The surface speed must be a number greater than zero"};
}

}  // namespace

// Callers choose what a missing setting means: BoxChanged and ChangeUnits take inches,
// MaterialClicked takes metric.
bool ConstraintSettings::Metric(bool whenMissing) const {
    return SettingFlag(s_, "Options", "Metric", whenMissing);
}

BoxChange ConstraintSettings::BoxChanged(ConstraintBox box, const std::string& text) {
    MORV_TRACE("ConstraintSettings.BoxChanged");
    BoxChange out;
    // The cleaned text goes back to the caller even when it is refused below; in that case nothing
    // is saved and the old setting stays.
    out.text = StoredNumberText(ValidateKeyPurgeText(text, "1234567890.,-", "", false, false));
    BoxRule rule = RuleOf(box);
    auto v = ParseNumber(out.text);
    // The purge lets a minus sign through, so negative numbers are refused here. Zero passes for
    // the transit plane alone.
    if (!v || *v < 0 || (*v == 0 && !rule.zeroAllowed)) {
        out.message = rule.message;
        return out;
    }
    s_.SaveSetting(kSection, rule.key, out.text);
    // In metric a Safe Z of 5 goes to SafeZ and SafeZmm, while SafeZin keeps its value for a
    // return to inches.
    if (rule.unitPair) s_.SaveSetting(kSection, std::string(rule.key) + (Metric(false) ? "mm" : "in"), out.text);
    if (box == ConstraintBox::UPM) s_.SaveSetting(kSection, "MatUPM", out.text);
    return out;
}

void ConstraintSettings::MachTypeClicked(int index) {
    s_.SaveSetting(kSection, "EquipType", std::to_string(index));
}

// The custom row enables the speed box and brings back the last custom speed, or 10 if none is
// stored. The other rows disable it and take their speed from the table, such as MMat3 for row 3
// in metric; CustomUPM is left alone, so the custom speed survives the change.
MaterialChoice ConstraintSettings::MaterialClicked(int index) {
    MORV_TRACE("radMat_Click");
    s_.SaveSetting(kSection, "Material", std::to_string(index));
    MaterialChoice out;
    if (index == kCustomMaterial) {
        out.upmEnabled = true;
        out.upm = s_.GetSetting(kSection, "CustomUPM", "10");
        // The box may already hold this text, so store it here rather than
        // rely on the box's change.
        BoxChanged(ConstraintBox::UPM, out.upm);
        return out;
    }
    out.upmEnabled = false;
    out.upm = s_.GetSetting("Material", (Metric(true) ? "MMat" : "IMat") + std::to_string(index));
    s_.SaveSetting(kSection, "MatUPM", out.upm);
    return out;
}

void ConstraintSettings::ProgressiveClicked(bool on) { s_.SaveSetting(kSection, "TPprog", on ? "1" : "0"); }

// Call it after Options/Metric has changed, since it reads the new unit from there. No value is
// converted: each unit has its own stored numbers.
UnitCaptions ConstraintSettings::ChangeUnits() {
    MORV_TRACE("ChangeUnits");
    bool metric = Metric(false);
    const char* suffix = metric ? "mm" : "in";
    for (const char* key : {"SafeZ", "MaxFeed", "TPlane"})
        s_.SaveSetting(kSection, key, s_.GetSetting(kSection, std::string(key) + suffix));
    if (metric) return {"Metric", "meters/min", "mm/min", "mm", "mm"};
    return {"Inch", "feet/min", "in/min", "in", "in"};
}

ConstraintPageValues ConstraintSettings::LoadPage() const {
    MORV_TRACE("ConstraintSettings.LoadPage");
    ConstraintPageValues v;
    v.maxFeed = s_.GetSetting(kSection, "MaxFeed");
    v.maxRPM = s_.GetSetting(kSection, "MaxRPM");
    v.safeZ = s_.GetSetting(kSection, "SafeZ");
    v.machType = Val(s_.GetSetting(kSection, "EquipType"), false) == 1 ? 1 : 0;
    for (int i = 0; i < kMaterialRows; ++i)
        v.materialNames[static_cast<std::size_t>(i)] = s_.GetSetting("Material", "Mat" + std::to_string(i) + "Desc");
    auto m = ParseNumber(s_.GetSetting(kSection, "Material", "0"));
    // The range is tested before the cast, so the cast cannot overflow. Text that is no number, a
    // value out of range or a fraction such as 2.5 selects row 0.
    v.material = m && *m >= 0 && *m <= kCustomMaterial && *m == static_cast<int>(*m) ? static_cast<int>(*m) : 0;
    v.transitPlane = s_.GetSetting(kSection, "TPlane", "0.1");
    v.progressive = Val(s_.GetSetting(kSection, "TPprog", "1"), false) != 0;
    return v;
}

}  // namespace morv
