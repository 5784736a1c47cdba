#pragma once
// The measure of every program before it is written: the text an entry
// wrote is read back as a controller reads it, the tool centre placed as
// the controller places it (moves under cutter radius compensation offset
// by the radius the program asks, the entry move after G41/G42 and the move
// after G40 as the controller makes them, everything else as written), and
// that path is measured against the shape and the material top. It shares
// nothing with the code that builds the paths: its own reading of the
// text, its own model of the controller, its own geometry
// (measure_geometry.h). A program it refuses is not written.
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "core/records.h"
#include "gcode/measure_geometry.h"

namespace morv {
class ISettingsStore;
}

namespace morv {

// One move of the tool centre.
struct CentreMove {
    bool rapid = false;
    measure::Piece path;  // in the plane
    double z0 = 0;        // Z at its start and end (changing evenly along it)
    double z1 = 0;
    double a = 0;  // the rotary angle it ends at
    // The angle it starts from (turning evenly along it); not a number: a.
    double a0 = std::numeric_limits<double>::quiet_NaN();
};

// A Z not known yet (the entry's text before its first Z word).
constexpr double kZUnknown = 1e300;

// The moves of the tool centre in the program text (a whole program or one
// entry's part of it). absIJ: arc centres read absolute until G90.1 or
// G91.1 says otherwise. toolTableRadius: the radius the controller's tool
// table gives the compensation of G41/G42 without P. A move before the
// first known position starts where it ends. Throws MorvError, naming the
// place, where the controller could not follow the compensated path (an
// entry move not longer than the radius, an arc whose offset has no
// radius). depthOnX: the machine's depth axis is X (a horizontal rotary
// head): the X words are read as heights and the Z words as the plane's X.
std::vector<CentreMove> ToolCentrePath(std::string_view program, bool absIJ, double toolTableRadius,
                                       bool depthOnX = false);

// What a feed at or below the top is held to.
enum class FeedRule {
    Clearance,  // kept the clearance from the shape's chains, on the side asked
    AlongPath,  // along the shape's chains themselves (a contour cut on its line)
    AtPlaces,   // straight down at one of the places (holes)
};

// What the path is measured against.
struct PartLimits {
    FeedRule rule = FeedRule::Clearance;
    // The chains the feeds keep clear of (Clearance) or follow (AlongPath);
    // none: rapids alone.
    const Group* shape = nullptr;
    // AlongPath: only the elements that are cut (the cut flag set, not
    // skipped) are followed.
    bool cutElementsOnly = false;
    // AlongPath: an arc may be followed by chords of at most twice this
    // angle (degrees) or of this length, as a rotary wrap writes it; 0:
    // arcs are followed as arcs.
    double chordAngle = 0;
    double chordLength = 0;
    std::vector<measure::Vec> places;  // AtPlaces
    double bottom = -1e300;            // no feed goes lower (the full depth)
    // Which side of the shape the tool's centre keeps: +1 inside its closed
    // chains, -1 outside, 0 either (only the distance is measured).
    int side = 0;
    double clearance = 0;   // the tool's radius and the stock to leave
    double toolRadius = 0;  // what a feed takes away about its centre
    double top = 0;         // the material top, as the program writes it
    double tolerance = 0;
};

// Why the path cuts into the part, or "": a feed at or below the top that
// breaks its rule (Clearance: nearer the shape than the clearance less the
// tolerance, or on the part's side of it; AlongPath: farther from every
// piece of the shape than the tolerance, and a wrap's chord allowance on
// an arc, at some point, told by FarthestBound; AtPlaces: moving in the
// plane, or down farther than the tolerance from every place), or lower
// than the bottom less the tolerance; a rapid across the work at or below
// the top; a rapid down onto material no feed has taken away. The text
// names the place: "The program would cut into the part near X… Y… (Z…):
// …".
std::string CutIntoPartProblem(const std::vector<CentreMove>& path, const PartLimits& limits);

// A thread milled about its centres: the tool's edge stays within the
// thread's major diameter (internal; within its minor diameter where it
// goes straight down, into the drilled hole), or outside its minor diameter
// (external; outside its major diameter where it goes straight down,
// beside the stud), and no lower than the thread's depth.
struct ThreadLimits {
    std::vector<measure::Vec> centres;
    bool external = false;
    double majorRadius = 0;
    double minorRadius = 0;
    double toolRadius = 0;
    double top = 0;
    double bottom = 0;
    double tolerance = 0;
};
std::string ThreadProblem(const std::vector<CentreMove>& path, const ThreadLimits& limits);

// A gear blank turning on the rotary axis: the surface at 0 on the depth
// axis (X or Y), the cut on the side `depthSign` and along the blank on the
// side `lengthSign`. No feed goes deeper than the depth of cut or further
// along than the length of cut; the blank turns only with the cutter out of
// it; no rapid moves into it or along it inside it.
struct GearLimits {
    bool depthOnY = true;
    double depthSign = 1;
    double lengthSign = 1;
    double depth = 0;
    double length = 0;
    double tolerance = 0;
};
std::string GearProblem(const std::vector<CentreMove>& path, const GearLimits& limits);

// The tolerance of the measure in the program's unit: 0.005 mm, .0002 in
// (fifty and two units of the last written decimal).
double MeasureTolerance(bool metric);

// The settings of the program an entry is measured in.
struct MeasureSettings {
    bool metric = true;
    bool absIJ = false;
    std::string rotarySetup = "0";  // Options/4thsetup
    bool rotaryDir = false;         // Options/4thdir not 0
    double arcStepAngle = 0;        // Options/4thMaxAng, degrees
    double arcStepLength = 0;       // Options/4thMaxLen
};

// The measure's settings as a program of these settings is written.
MeasureSettings MeasureSettingsOf(const ISettingsStore& settings);

// The driver's measure of one entry: the program text the entry wrote, read
// with the program's arc-centre mode, against what the entry cuts, and its
// rapids against the material top:
// - profiles: the clearance (radius and stock to leave, less the
//   tolerance) from the slot's chains (the entry's own group when it
//   carries one), on the side asked;
// - contours (the entry's own group or the slot's), indexed rotary
//   contours (the slot's cut elements, at every index position) and rotary
//   wraps (the slot's cut elements, the program's angle and axis words
//   taken back to the flat shape): along the chains within the tolerance
//   (a wrap's arcs within the chords its arc step settings allow), no
//   lower than the full depth;
// - drilling and point to point: straight down at the slot's points and
//   line ends, no lower than the full depth;
// - thread milling and gear cutting: within the feature's bounds
//   (ThreadProblem, GearProblem).
// Throws MorvError with the reason.
void MeasureEntryProgram(std::string_view entryText, const MQEntry& e, const SlotTable& slots,
                         const MeasureSettings& settings);
// The same in a program of the given unit and arc-centre mode, the other
// settings at their defaults.
void MeasureEntryProgram(std::string_view entryText, const MQEntry& e, const SlotTable& slots, bool metric,
                         bool absIJ);

}  // namespace morv
