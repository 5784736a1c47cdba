/*
 * Works out, from plain values and without touching a window, what the operation panel shows:
 * which buttons a slot's contents allow, how the lead-in percentage and segment step, what a typed
 * or stepped number becomes, and the third of three linked scale values. No state is kept between
 * calls; each function takes the current values and returns new ones. The percentage steppers use
 * SegDown and SegUp for their carry, while SlotOpButtons relies on MaskBit for visibility and
 * SlotContents for its explanations.
 */
#include "ops/panel_rules.h"

#include <cmath>
#include <string>
#include <vector>

#include "core/math_functions.h"
#include "core/numtext.h"
#include "core/settings.h"
#include "ops/tool_input.h"
#include "sdl/result_codes.h"
#include "toolpath/op_checks.h"

namespace morv {

namespace {
// The mask bit of operation button b: "Contour" is bit 0, the two profiles
// bits 1 and 2, the other buttons their own code.
int MaskBit(int b) {
    if (b == opContour) return 0;
    if (b == opOffsetOut) return 1;
    if (b == opOffsetIn) return 2;
    return b;
}
// "2 closed chains, 1 open chain and 3 points".
std::string SlotContents(const ShapeSlot& s) {
    std::vector<std::string> parts;
    const auto count = [&](int32_t n, const char* one, const char* many) {
        if (n > 0) parts.push_back(std::to_string(n) + " " + (n == 1 ? one : many));
    };
    count(s.nclosed, "closed chain", "closed chains");
    count(s.nopen, "open chain", "open chains");
    count(s.npoints, "point", "points");
    if (parts.empty()) return "no chain";
    std::string text = parts[0];
    for (std::size_t i = 1; i < parts.size(); ++i) text += (i + 1 == parts.size() ? " and " : ", ") + parts[i];
    return text;
}
}  // namespace

OpButtons SlotOpButtons(const ShapeSlot& s, int equipType) {
    OpButtons o;
    if (s.active && s.result == sdlcode::Ok) {
        o.enabled[opContour] = o.enabled[op4thAxis] = o.enabled[opCenterLineA] = true;
    }
    // A program whose text fails offers nothing: its counts are those of
    // an earlier text.
    const bool counts = !FailingProgram(s);
    if (counts && s.hasgeom) {
        // Out and In need exactly one closed chain and nothing else; one extra point is enough to
        // turn both off.
        if (s.nopen == 0 && s.nclosed == 1 && s.npoints == 0) o.enabled[opOffsetOut] = o.enabled[opOffsetIn] = true;
    } else if (counts && s.npoints >= 1) {
        for (int b = opDrillStd; b <= opPosPause; ++b) o.enabled[static_cast<std::size_t>(b)] = true;
    }
    // Visibility is decided apart from enabling. 1023 sets all ten bits, and a cutter keeps bits 0
    // to 2. With pbutton 8 on a cutter, 8 & 7 is 0, so the mask falls back to 7.
    int32_t mask = s.pbutton == 0 ? 1023 : s.pbutton;
    if (equipType == etCutter) {
        mask &= 7;
        if (mask == 0) mask = 7;
    }
    bool any = false;
    for (int b = 0; b < 10; ++b) {
        const bool on = (mask >> MaskBit(b)) & 1;
        o.shown[static_cast<std::size_t>(b)] = on;
        any = any || on;
    }
    // A mask with no bit among the ten, such as 1024 on another machine type, shows every button
    // rather than none.
    if (!any) o.shown.fill(true);
    if (counts && (s.hasgeom || s.npoints > 0)) {
        const std::string holds = "this slot holds " + SlotContents(s) + ".";
        // Out is tested for In as well, and opDrillStd below for its whole range, because the
        // buttons of each set are enabled together above.
        if (!o.enabled[opOffsetOut]) {
            o.why[opOffsetOut] = o.why[opOffsetIn] = "G41/42 Out and In cut around one closed chain alone: " + holds;
        }
        if (!o.enabled[opDrillStd]) {
            for (int b = opDrillStd; b <= opPosPause; ++b)
                o.why[static_cast<std::size_t>(b)] = "Drilling and Pos/Pause work on points alone: " + holds;
        }
    }
    const auto& sh = o.shown;
    o.labels[0] = sh[opContour] || sh[op4thAxis] || sh[opCenterLineA];
    o.labels[1] = sh[opOffsetOut] || sh[opOffsetIn];
    o.labels[2] = sh[opDrillStd] || sh[opDrillDwell] || sh[opDrillPeck] || sh[opDrillRapidPk];
    o.labels[3] = sh[opPosPause];
    return o;
}

int32_t SegDown(int32_t seg, int32_t nsegs) { return seg - 1 < 1 ? nsegs : seg - 1; }
int32_t SegUp(int32_t seg, int32_t nsegs) { return seg + 1 > nsegs ? 1 : seg + 1; }

// One correction by 100 is enough because pct starts within 0..99. From 5 on segment 1 of 4, a
// coarse step gives -5 and so 95 on segment 4.
LeadPos SegPctDown(const LeadPos& at, bool fine, int32_t nsegs) {
    LeadPos r = at;
    r.pct = at.pct - (fine ? 1 : 10);
    if (r.pct < 0) {
        r.pct += 100;
        r.seg = SegDown(at.seg, nsegs);
    }
    return r;
}

// The mirror of SegPctDown: 95 on segment 4 of 4 steps coarsely to 105, which becomes 5 on segment
// 1.
LeadPos SegPctUp(const LeadPos& at, bool fine, int32_t nsegs) {
    LeadPos r = at;
    r.pct = at.pct + (fine ? 1 : 10);
    if (r.pct >= 100) {
        r.pct -= 100;
        r.seg = SegUp(at.seg, nsegs);
    }
    return r;
}

std::string NormaliseSegPct(const std::string& text) {
    const double v = std::floor(Val(text, false));
    // The negated test catches NaN as well as negative numbers; -0.5 was floored to -1 and gives
    // "0".
    if (!(v >= 0)) return "0";
    if (v > 99) return "99";
    return BoxNumberText(v);
}

std::string StepValueText(const std::string& text, bool up, int decimals) {
    if (text.empty()) return "1";
    const double v = PanelNumber(text);
    // With one decimal, 10 steps up to 11 and down to 9.1 (9.0909 rounded).
    return BoxNumberText(RoundHalfEven(up ? v * 1.1 : v / 1.1, decimals));
}

ScaleCalcResult ScaleCalc(const std::string& us, const std::string& ds, const std::string& rs) {
    // A box that reads as 0 counts as empty, which also keeps zero out of the divisions below.
    const std::array<double, 3> v = {Val(us, false), Val(ds, false), Val(rs, false)};
    ScaleCalcResult res;
    int missing = -1;
    bool complete = false;
    for (int i = 0; i < 3; ++i) {
        if (v[static_cast<std::size_t>(i)] != 0) continue;
        missing = i;
        const bool otherEmpty = v[static_cast<std::size_t>((i + 1) % 3)] == 0 || v[static_cast<std::size_t>((i + 2) % 3)] == 0;
        if (otherEmpty) {
            res.message = "Enter at least 2 of the 3 options for scaling";
            // Each empty box that has another empty one beside it adds a flash, so two empty boxes
            // flash twice and three flash three times.
            ++res.flashes;
        } else {
            complete = true;
        }
    }
    if (missing < 0) {
        res.message = "Enter only 2 of the 3 options for scaling";
        res.flashes = 1;
        return res;
    }
    // complete is set only when a single box is empty; otherwise the refusal from the loop is
    // returned.
    if (!complete) return res;
    const double u = v[0], d = v[1], r = v[2];
    double x = 0;
    // R = D x pi / U solved for the empty box: D = 2 and R = 1 give U = 6.2832.
    if (missing == 0) x = d * kPi / r;
    else if (missing == 1) x = u / kPi * r;
    else x = d * kPi / u;
    res.computed = true;
    res.which = missing;
    res.text = BoxNumberText(RoundHalfEven(x, 4));
    return res;
}

double ViewAspect(int width, int height) {
    if (height <= 0) return 1;
    // The cast comes before the division, so 800 by 600 gives 1.333 and not the integer 1.
    return static_cast<double>(width) / height;
}

}  // namespace morv
