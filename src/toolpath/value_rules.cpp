#include "toolpath/value_rules.h"

#include <cmath>
#include <string>

#include "core/numtext.h"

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

// A negative dwell is written as a negative P, which controllers refuse.
std::string DwellProblem(double seconds) {
    return std::isfinite(seconds) && seconds >= 0 ? "" : "Dwell time must be greater than or equal to 0";
}

std::string ApproachProblem(double angle, double distance, double feed) {
    if (!std::isfinite(angle)) return "Enter precision approach angle from 0 to 359 degrees";
    if (angle < 0) return "Enter the precision approach angle >= 0 degrees";
    if (angle > 359) return "Enter the precision approach angle <= 359 degrees";
    if (!Positive(distance)) return "Enter the precision approach distance > 0";
    if (!Positive(feed)) return "Enter the precision approach feed > 0";
    return "";
}

std::string AspectRatioProblem(double ratio) { return Positive(ratio) ? "" : "Aspect ratio must be greater than zero"; }

std::string IndexCountProblem(double count) {
    if (!(count >= 2)) return "Number of occurences must be greater than 1";
    if (count != std::floor(count) || count > kMaxIndexPositions) {
        return "The number of index positions (" + NumText(count) + ") must be a whole number from 2 to " +
               std::to_string(kMaxIndexPositions);
    }
    return "";
}

}  // namespace morv
