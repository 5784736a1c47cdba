#pragma once
// The rules a machining value must meet, each kept once with its message, so
// that the operation panel, the tool panels, the raw entry editor and the
// program writers refuse the same values with the same words. Each returns ""
// when the value is acceptable; a value that is not a finite number never is.
#include <string>

namespace morv {

std::string ToolDiameterProblem(double diameter);
std::string SpindleSpeedProblem(double rpm);
std::string FeedRateProblem(double feed);
std::string PlungeRateProblem(double plunge);
std::string RetractHeightProblem(double retract);
std::string PeckProblem(double peck);
std::string StockToLeaveProblem(double leave);

}  // namespace morv
