/*
 * Moves the properties of tool 0 between the settings and a ToolZeroProps, and supplies its
 * defaults, unit change and check. Loading is strict about the four option codes but takes the
 * other texts as they are. SaveToolZero makes no check itself, so a caller that wants bad cut data
 * kept out has to call CheckToolZero first.
 */
#include "ops/tool_zero.h"

#include "core/numtext.h"
#include "core/tracer.h"
#include "ops/tool_input.h"

namespace morv {

namespace {

int StoredCode(const ISettingsStore& s, const char* key, int highest) {
    std::string text = s.GetSetting("Tool", key);
    auto v = ParseNumber(text);
    // With highest 3, "2" is accepted while "1.5" and "4" fail. Fail must not return, since v is
    // dereferenced after it.
    if (!v || *v != static_cast<int>(*v) || *v < 0 || *v > highest)
        Fail(err::InvalidArgument, std::string("Tool 0: the setting ") + key + " holds \"" + text +
                                       "\", which names no option");
    return static_cast<int>(*v);
}

}  // namespace

void LoadToolZero(const ISettingsStore& s, ToolZeroProps& p) {
    MORV_TRACE("LoadToolZero");
    p.unit = StoredCode(s, "T0unit", 1);
    p.material = StoredCode(s, "T0mat", 1);
    p.coating = StoredCode(s, "T0coat", 1);
    p.type = StoredCode(s, "T0type", 3);
    p.teeth = s.GetSetting("Tool", "T0teeth");
    p.loadMin = s.GetSetting("Tool", "T0TLmin");
    p.loadMax = s.GetSetting("Tool", "T0TLmax");
    p.plunge = s.GetSetting("Tool", "T0plunge");
}

ToolZeroProps DefaultToolZero(bool programMetric) {
    ToolZeroProps p;
    p.unit = programMetric ? 1 : 0;
    p.material = 0;
    p.coating = 0;
    p.type = 1;
    p.teeth = "2";
    // The metric loads are round numbers, not conversions: 0.001 in would be 0.0254 mm.
    p.loadMin = BoxNumberText(programMetric ? 0.025 : 0.001);
    p.loadMax = BoxNumberText(programMetric ? 0.25 : 0.01);
    p.plunge = "50";
    return p;
}

ToolZeroProps ToolZeroInUnit(ToolZeroProps p, int unit) {
    // Without two different known units there is nothing to convert between, so only the unit code
    // changes.
    if ((unit != 0 && unit != 1) || p.unit == unit || (p.unit != 0 && p.unit != 1)) {
        p.unit = unit;
        return p;
    }
    for (std::string* load : {&p.loadMin, &p.loadMax}) *load = LoadInOtherUnit(*load, unit == 1);
    p.unit = unit;
    return p;
}

std::string CheckToolZero(const ToolZeroProps& p) { return CheckCutData(p.teeth, p.loadMin, p.loadMax, p.plunge); }

void SaveToolZero(ISettingsStore& s, const ToolZeroProps& p) {
    MORV_TRACE("SaveToolZero");
    // An option still at -1 is written as "0", so the next load finds it chosen; the codes written
    // here all pass StoredCode.
    s.SaveSetting("Tool", "T0unit", p.unit == 1 ? "1" : "0");
    s.SaveSetting("Tool", "T0mat", p.material == 1 ? "1" : "0");
    s.SaveSetting("Tool", "T0coat", p.coating == 1 ? "1" : "0");
    s.SaveSetting("Tool", "T0type", p.type >= 1 && p.type <= 3 ? std::to_string(p.type) : "0");
    s.SaveSetting("Tool", "T0teeth", StoredNumberText(p.teeth));
    s.SaveSetting("Tool", "T0TLmin", StoredNumberText(p.loadMin));
    s.SaveSetting("Tool", "T0TLmax", StoredNumberText(p.loadMax));
    s.SaveSetting("Tool", "T0plunge", StoredNumberText(p.plunge));
}

}  // namespace morv
