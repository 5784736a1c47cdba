/*
 * Turns the texts of the tool windows into a ToolRecord and back. ToolInputOf fills the boxes from
 * a stored tool, SwitchToolUnit converts the chip loads when the unit changes, and CheckToolInput
 * tests the boxes and builds the record to store. It looks in the library for another tool of the
 * same number but writes nothing there. Numbers shown in boxes go through BoxNumberText, so they
 * look alike wherever they come from.
 */
#include "ops/tool_input.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "core/numtext.h"
#include "core/tool_numbers.h"
#include "core/tracer.h"

namespace morv {

std::string BoxNumberText(double x) {
    std::string t = NumText(x);
    // NumText may leave out the zero before the point: ".5" becomes "0.5" and "-.5" becomes
    // "-0.5".
    if (t.starts_with('.')) return "0" + t;
    if (t.starts_with("-.")) return "-0" + t.substr(1);
    return t;
}

std::string StoredNumberText(std::string text) {
    std::replace(text.begin(), text.end(), ',', '.');
    return text;
}

namespace {

bool IsWhole(double v) { return std::floor(v) == v; }

// An optional box: empty reads as 0.
std::optional<double> OptionalNumber(const std::string& text) {
    // Blank gives 0.0 but unreadable text gives nullopt, so the caller can still refuse the
    // latter.
    if (text.find_first_not_of(" \t") == std::string::npos) return 0.0;
    return ParseNumber(text);
}

}  // namespace

std::string CheckCutData(const std::string& teeth, const std::string& loadMin, const std::string& loadMax,
                         const std::string& plunge) {
    auto n = ParseNumber(teeth);
    // The upper bound is the largest 16-bit value, as the speed calculation narrows the teeth with
    // ToInt16.
    if (!n || !IsWhole(*n) || *n < 1 || *n > 32767) return "Teeth must be a whole number of at least 1";
    auto lo = ParseNumber(loadMin);
    if (!lo || *lo <= 0) return "Min cut per tooth must be greater than zero";
    auto hi = ParseNumber(loadMax);
    if (!hi || *hi <= 0) return "Max cut per tooth must be greater than zero";
    if (*lo > *hi) return "Min cut per tooth must not be greater than Max cut per tooth";
    auto p = ParseNumber(plunge);
    if (!p || *p < 0 || *p > 100) return "Plunge % must be 0 to 100";
    return {};
}

ToolInput NewToolInput() {
    ToolInput in;
    in.teeth = "2";
    in.loadMin = BoxNumberText(0.0005);
    in.loadMax = BoxNumberText(0.01);
    in.plunge = "50";
    return in;
}

ToolInput SwitchToolUnit(ToolInput in, bool metric) {
    // Without this return a second call for the same unit would convert the loads again.
    if (in.metric == metric) return in;
    in.metric = metric;
    for (std::string* box : {&in.loadMin, &in.loadMax}) *box = LoadInOtherUnit(*box, metric);
    return in;
}

std::string LoadInOtherUnit(const std::string& text, bool toMetric) {
    const auto v = ParseNumber(text);
    if (!v) return text;
    // The fewest digits within 5 millionths of the value: whole in the box,
    // and back in the first unit the number as typed (0.03 mm is 0.0011811
    // in, and 0.0011811 in is 0.03 mm).
    const double x = toMetric ? *v * 25.4 : *v / 25.4;
    double shown = x;
    // Tries one digit more each time: 0.03 mm is 0.00118110236 in; four digits give 0.001181, too
    // far off, and five give 0.0011811, which is close enough. Zero passes at the first try
    // because the test allows equality.
    for (int digits = 1; digits <= 15; ++digits) {
        char t[40];
        std::snprintf(t, sizeof t, "%.*g", digits, x);
        shown = std::strtod(t, nullptr);
        if (std::fabs(shown - x) <= 5e-6 * std::fabs(x)) break;
    }
    return BoxNumberText(shown);
}

ToolInput ToolInputOf(const ToolRecord& rec) {
    ToolInput in;
    in.number = BoxNumberText(rec.toolnr);
    in.description = rec.Description;
    in.diameter = BoxNumberText(rec.Diameter);
    in.teeth = BoxNumberText(rec.Teeth);
    in.cutLength = BoxNumberText(rec.cutlen);
    in.loadMin = BoxNumberText(rec.ToothLoadMin);
    in.loadMax = BoxNumberText(rec.ToothLoadMax);
    in.plunge = BoxNumberText(rec.PlungePct);
    in.metric = rec.ismetric != 0;
    in.material = rec.ToolMat == 1 ? 1 : 0;
    in.coating = rec.Toolcoat == 1 ? 1 : 0;
    // A type outside 0 to 5 shows as none chosen; CheckToolInput stores type 0 if it is still -1
    // when the window's input is checked.
    in.type = rec.Type >= 0 && rec.Type <= 5 ? rec.Type : -1;
    return in;
}

ToolCheck CheckToolInput(const ToolInput& in, const ToolLibrary& lib, std::int64_t editingId) {
    MORV_TRACE("CheckToolInput");
    ToolCheck out;
    // The parsed number, never the typed text, is what the duplicate test
    // looks for, and a fraction is no tool number.
    auto nr = ParseNumber(in.number);
    if (!nr || !IsTableToolNumber(*nr)) {
        out.message = "Tool number must be 1 to 255";
        return out;
    }
    // The row being edited is left out of the search, so a tool can be saved again under its own
    // number.
    if (auto other = lib.FindOtherByNumber(*nr, editingId)) {
        out.message = "Tool number " + NumText(other->toolnr) + " already exits in the table";
        return out;
    }
    auto dia = ParseNumber(in.diameter);
    if (!dia || *dia <= 0) {
        out.message = "Tool diameter must be greater than zero";
        return out;
    }
    auto cut = OptionalNumber(in.cutLength);
    if (!cut || *cut < 0) {
        out.message = "Cut length must not be negative";
        return out;
    }
    out.message = CheckCutData(in.teeth, in.loadMin, in.loadMax, in.plunge);
    if (!out.message.empty()) return out;

    // The record is filled after the last test. Reading teeth, loads and plunge through the
    // optionals without a check below depends on CheckCutData having parsed the same texts.
    ToolRecord& r = out.record;
    r.id = editingId;
    r.toolnr = *nr;
    r.Description = in.description;
    r.Diameter = *dia;
    r.ismetric = in.metric ? 1 : 0;
    r.Type = in.type >= 0 && in.type <= 5 ? in.type : 0;
    r.Teeth = *ParseNumber(in.teeth);
    r.ToolMat = in.material == 1 ? 1 : 0;
    r.Toolcoat = in.coating == 1 ? 1 : 0;
    r.ToothLoadMin = *ParseNumber(in.loadMin);
    r.ToothLoadMax = *ParseNumber(in.loadMax);
    r.cutlen = *cut;
    r.PlungePct = *ParseNumber(in.plunge);
    return out;
}

}  // namespace morv
