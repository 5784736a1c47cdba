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
std::string DwellProblem(double seconds);
// The precision approach of the drilling cycles and point to point: the
// direction in degrees (0 to 359), the distance and the feed.
std::string ApproachProblem(double angle, double distance, double feed);
// The rotary wrap's aspect ratio.
std::string AspectRatioProblem(double ratio);
// The number of index positions of an indexed rotary contour: a whole number
// from 2 to kMaxIndexPositions.
constexpr int kMaxIndexPositions = 3600;
std::string IndexCountProblem(double count);

}  // namespace morv
