#pragma once
// Tool 0, the manual tool: its diameter is typed on the tool panel, its other
// properties live in section Tool of the settings.
#include <string>

#include "platform/settings_store.h"

namespace morv {

struct ToolZeroProps {
    // Option codes; -1 while none is chosen.
    int unit = -1;      // T0unit: 0 inch, 1 metric
    int material = -1;  // T0mat: 0 HSS, 1 carbide
    int coating = -1;   // T0coat: 0 un-coated, 1 coated
    int type = -1;      // T0type: 0 drill, 1 end mill, 2 ball end mill, 3 V bit
    std::string teeth, loadMin, loadMax, plunge;  // T0teeth, T0TLmin, T0TLmax, T0plunge
};

// Reads the stored properties into props in the order unit, material,
// coating, type, then the four texts. A stored code that is not a number or
// names no option fails there, leaving the later values as they were.
void LoadToolZero(const ISettingsStore& settings, ToolZeroProps& props);
// The built-in properties for the program unit.
ToolZeroProps DefaultToolZero(bool programMetric);
// The properties in the other unit: the cuts per tooth that are numbers
// are converted (by 25.4), so that the tool cuts as it did.
ToolZeroProps ToolZeroInUnit(ToolZeroProps props, int unit);
// The first message about the properties, or "" when they can be stored.
std::string CheckToolZero(const ToolZeroProps& props);
// Stores the eight keys (numbers with "." as separator).
void SaveToolZero(ISettingsStore& settings, const ToolZeroProps& props);

}  // namespace morv
