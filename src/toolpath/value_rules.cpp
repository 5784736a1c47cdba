#include "toolpath/value_rules.h"

#include <cmath>

namespace morv {

namespace {
bool Positive(double v) { return std::isfinite(v) && v > 0; }
}  // namespace

std::string ToolDiameterProblem(double diameter) {
    return Positive(diameter) ? "" : "Tool diameter must be greater then 0";
}

std::string SpindleSpeedProblem(double rpm) { return Positive(rpm) ? "" : "Spindle speed must be greater than zero"; }

std::string FeedRateProblem(double feed) { return Positive(feed) ? "" : "Feed rate must be greater than zero"; }

std::string PlungeRateProblem(double plunge) {
    return Positive(plunge) ? "" : "Plunge rate must be greater than zero";
}

// A retract height at or below the work's top would drag the tool through the
// part between holes.
std::string RetractHeightProblem(double retract) {
    return Positive(retract) ? "" : "Retract height must be greater than 0";
}

// A negative peck would be written as a negative Q, which controllers refuse.
std::string PeckProblem(double peck) {
    if (peck == 0) return "Peck must not be zero";
    return Positive(peck) ? "" : "Peck must be greater than zero";
}

std::string StockToLeaveProblem(double leave) {
    return std::isfinite(leave) && leave >= 0 ? "" : "Stock to leave must be equal to or greater than zero";
}

}  // namespace morv
