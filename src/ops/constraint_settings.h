#pragma once
// The "Constraint" page's settings: safe Z, transit plane, maximum feed and
// spindle speed, machine type and workpiece material, all in section
// Constraint. The unit-dependent values are kept once per unit (keys ending
// in "mm" and "in") and once in the active unit (no suffix), which is what
// the rest of the program reads.
#include <array>
#include <string>

#include "platform/settings_store.h"

namespace morv {

enum class ConstraintBox { SafeZ, TransitPlane, MaxFeed, MaxRPM, UPM };

// What a change of a box leaves: the filtered text to show and, when the
// text is not a usable number, the message that marks the box. A marked box
// stores nothing: the last good value stays stored.
struct BoxChange {
    std::string text;
    std::string message;
    bool Stored() const { return message.empty(); }
};

struct MaterialChoice {
    std::string upm;  // the surface-speed box's text
    bool upmEnabled;  // only the custom material's speed is typed
};

struct UnitCaptions {
    std::string units;    // txtMS: "Metric" or "Inch"
    std::string speed;    // lab_upm1: surface speed
    std::string feed;     // lab_upm2: maximum feed
    std::string safeZ;    // lab_upm3
    std::string tplane;   // lab_upm4
};

// The values the page shows when it is opened.
struct ConstraintPageValues {
    std::string maxFeed, maxRPM, safeZ;
    int machType = 0;  // 0 "Mill/Router", 1 "Plasma/Laser/WaterJet/Oxy-fuel"
    std::array<std::string, 8> materialNames;
    int material = 0;  // 0..7 table rows, 8 custom
    std::string transitPlane;
    bool progressive = true;
};

class ConstraintSettings {
public:
    explicit ConstraintSettings(ISettingsStore& settings) : s_(settings) {}

    // A box's text changed: keeps only the characters of a number ("," read
    // as "."), and stores the text when it is a number in range (Safe Z, feed,
    // spindle speed and surface speed above 0, the transit plane 0 or more).
    // The unit-dependent boxes store the active key and the current unit's.
    BoxChange BoxChanged(ConstraintBox box, const std::string& text);
    void MachTypeClicked(int index);
    // Chooses material index (0 to 7 from the table, 8 custom) and stores the
    // surface speed it gives in MatUPM.
    MaterialChoice MaterialClicked(int index);
    void ProgressiveClicked(bool on);
    // Rewrites SafeZ, MaxFeed and TPlane from the current unit's keys and
    // returns the unit captions. The caller then clicks the chosen material
    // again so that its surface speed follows the unit.
    UnitCaptions ChangeUnits();
    ConstraintPageValues LoadPage() const;

private:
    bool Metric(bool whenMissing) const;
    ISettingsStore& s_;
};

}  // namespace morv
