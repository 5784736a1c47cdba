/*
 * Turns the texts of an operation panel into either an empty string or one message for the user.
 * Single checks test their box for being empty where that matters, read it through PanelNumber and
 * hand the number to a rule function whose text they return unchanged. CheckOperation picks the
 * checks that suit an operation type and runs them in order until one objects. Nothing here
 * changes the panel or keeps state between calls, so a check can also be called alone.
 */
#include "toolpath/op_checks.h"

#include <functional>
#include <vector>

#include "core/numtext.h"
#include "core/records.h"
#include "core/tracer.h"
#include "toolpath/value_rules.h"

namespace morv {

// Only the first comma is replaced, and only in a text without a point: "0,5" is read as 0.5 and
// "1,234" as 1.234, not as a thousand. A text that holds a point goes to Val as it stands, commas
// included.
double PanelNumber(std::string_view text) {
    if (text.find('.') == std::string_view::npos) {
        std::size_t comma = text.find(',');
        if (comma != std::string_view::npos) {
            std::string t(text);
            t[comma] = '.';
            return Val(t);
        }
    }
    return Val(text);
}

namespace {
double N(const std::string& text) { return PanelNumber(text); }
}  // namespace

// Only an empty box is refused; the value itself is not judged, so "0" passes.
std::string checkDepth(const OpPanel& p, int mode) {
    if (mode == 0 && p.opinput[0].empty()) return "Enter a depth to cut the shape";
    return "";
}

std::string checkStepRetract(const OpPanel& p, int mode) {
    const std::string& box = p.opinput[1];
    if (mode == 0) {
        if (box.empty()) return "Enter a step value for the max depth of each pass";
        // A zero step is refused only when the depth is not zero: depth "0.5" with step "0" gives
        // the message, depth "0" with step "0" passes. Text without a number reads as 0 and is
        // treated the same way.
        if (N(box) == 0 && N(p.opinput[0]) != 0) return "Step must not be zero";
    } else if (mode == 1) {
        if (box.empty()) return "Enter a retract height for the tool after each hole";
        return RetractHeightProblem(N(box));
    }
    return "";
}

// One box serves three meanings, and the mode chooses both the prompt and the rule. The caller
// must pass the mode that fits the operation, or a peck depth would be judged as a dwell time.
std::string checkDwellPeckCount(const OpPanel& p, int mode) {
    const std::string& box = p.opinput[2];
    if (mode == 0) {
        if (box.empty()) return "Enter a dwell time in seconds for the tool to pause before retracting";
        return DwellProblem(N(box));
    } else if (mode == 1) {
        if (box.empty()) return "Enter a peck value for depth before clearing";
        return PeckProblem(N(box));
    } else if (mode == 2) {
        if (box.empty()) return "Enter the nimber of occurences in entered angle";
        return IndexCountProblem(N(box));
    }
    return "";
}

std::string checkStartAngle(const OpPanel& p, int mode) {
    if (mode == 0 && p.opinput[3].empty()) return "Enter the 4th axis start angle for the first occurence";
    return "";
}

std::string checkTotalDegrees(const OpPanel& p, int mode) {
    if (mode == 0 && p.opinput[4].empty()) return "Enter the total degrees for all occurences";
    return "";
}

std::string checkPA(const OpPanel& p) {
    MORV_TRACE("checkPA");
    // With the approach switched off its boxes are not looked at, so leftover text in them cannot
    // block the operation.
    if (!p.paEnabled) return "";
    if (p.pa[0].empty()) return "Enter precision approach angle from 0 to 359 degrees";
    // Only the angle is tested for being empty; an empty distance or feed reaches the rule as 0.
    return ApproachProblem(N(p.pa[0]), N(p.pa[1]), N(p.pa[2]));
}

std::string checkDia(const OpPanel& p) {
    MORV_TRACE("checkDia");
    if (p.tdia.empty()) return "Select a tool or enter a diameter for tool 0";
    return ToolDiameterProblem(N(p.tdia));
}

std::string checkSpeed(const OpPanel& p) {
    MORV_TRACE("checkSpeed");
    if (p.tspeed.empty()) return "Enter a spindle speed";
    return SpindleSpeedProblem(N(p.tspeed));
}

std::string checkFeed(const OpPanel& p) {
    MORV_TRACE("checkFeed");
    if (p.tfeed.empty()) return "Enter a feed rate for the tool to pass through the material";
    return FeedRateProblem(N(p.tfeed));
}

std::string checkPlunge(const OpPanel& p) {
    MORV_TRACE("checkPlunge");
    if (p.tplunge.empty()) return "Enter a plunge rate for the tool to plunge into the material";
    return PlungeRateProblem(N(p.tplunge));
}

std::string checkLeave(const OpPanel& p) {
    MORV_TRACE("checkLeave");
    // An empty box is not refused here but judged as 0.
    return StockToLeaveProblem(N(p.leave));
}

std::string checkScale(const OpPanel& p) {
    // The switch alone decides; no scale value is read.
    MORV_TRACE("checkScale");
    if (p.scale1Enabled) return "Enter two scale values of the three and calculate the other";
    return "";
}

std::string checkAspect(const OpPanel& p) {
    MORV_TRACE("checkAspect");
    return AspectRatioProblem(N(p.scale4));
}

std::string checkCutterFeed(const OpPanel& p) {
    MORV_TRACE("checkCutterFeed");
    if (p.opinput[0].empty()) return "Enter a feed rate for the tool to pass through the material";
    return FeedRateProblem(N(p.opinput[0]));
}

std::string checkKerf(const OpPanel& p) {
    MORV_TRACE("checkKerf");
    if (p.opinput[1].empty()) return "Enter the diameter of the kerf";
    // The kerf is held to the same rule as a tool's diameter, since it takes the tool's place on a
    // cutter.
    return ToolDiameterProblem(N(p.opinput[1]));
}

std::string CheckOperation(int opType, const OpPanel& p) {
    using Check = std::function<std::string(const OpPanel&)>;
    // These wrappers fix the mode, so that checks with and without one fit the same signature and
    // can share a list.
    const auto depth = [](const OpPanel& q) { return checkDepth(q, 0); };
    const auto step = [](const OpPanel& q) { return checkStepRetract(q, 0); };
    const auto retract = [](const OpPanel& q) { return checkStepRetract(q, 1); };
    // The mode is captured by value because the returned check outlives this call's parameter.
    const auto count = [](int mode) { return [mode](const OpPanel& q) { return checkDwellPeckCount(q, mode); }; };
    std::vector<Check> checks;
    switch (opType) {
    case opOffsetOut:
    case opOffsetIn:
        // A cutter's boxes 0 and 1 hold feed and kerf, so the depth and step checks must not run
        // on them.
        if (p.cutter) checks = {checkCutterFeed, checkKerf, checkLeave};
        else checks = {depth, step, checkLeave, checkDia, checkSpeed, checkFeed, checkPlunge};
        break;
    case opDrillStd:
        checks = {depth, retract, checkPA, checkDia, checkSpeed, checkFeed};
        break;
    case opDrillDwell:
        checks = {depth, retract, count(0), checkPA, checkDia, checkSpeed, checkFeed};
        break;
    case opDrillPeck:
    case opDrillRapidPk:
        checks = {depth, retract, count(1), checkPA, checkDia, checkSpeed, checkFeed};
        break;
    case opPosPause:
        checks = {checkPA};
        break;
    case op4thAxis:
        checks = {depth, step, checkScale, checkAspect, checkDia, checkSpeed, checkFeed, checkPlunge};
        break;
    case opCenterLineA:
        checks = {depth,
                  step,
                  count(2),
                  [](const OpPanel& q) { return checkStartAngle(q, 0); },
                  [](const OpPanel& q) { return checkTotalDegrees(q, 0); },
                  checkDia,
                  checkSpeed,
                  checkFeed,
                  checkPlunge};
        break;
    // An unlisted type leaves the list empty and so passes with "".
    default:
        break;
    }
    // List order decides which message is shown when several boxes are wrong: with depth and feed
    // both empty, the user is asked for the depth first. Later checks are not run.
    for (const Check& c : checks) {
        std::string msg = c(p);
        if (!msg.empty()) return msg;
    }
    return "";
}

}  // namespace morv
