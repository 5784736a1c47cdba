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
#include <string>
#include <string_view>
#include <vector>

#include "core/records.h"
#include "gcode/measure_geometry.h"

namespace morv {

// One move of the tool centre.
struct CentreMove {
    bool rapid = false;
    measure::Piece path;  // in the plane
    double z0 = 0;        // Z at its start and end (changing evenly along it)
    double z1 = 0;
    double a = 0;         // the rotary angle it is made at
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
// radius).
std::vector<CentreMove> ToolCentrePath(std::string_view program, bool absIJ, double toolTableRadius);

// What the path is measured against.
struct PartLimits {
    const Group* shape = nullptr;  // the chains the feeds keep clear of; none: rapids alone
    // Which side of the shape the tool's centre keeps: +1 inside its closed
    // chains, -1 outside, 0 either (only the distance is measured).
    int side = 0;
    double clearance = 0;   // the tool's radius and the stock to leave
    double toolRadius = 0;  // what a feed takes away about its centre
    double top = 0;         // the material top, as the program writes it
    double tolerance = 0;
};

// Why the path cuts into the part, or "": a feed at or below the top nearer
// the shape than the clearance less the tolerance, or on the part's side of
// it; a rapid across the work at or below the top; a rapid down onto
// material no feed has taken away. The text names the place: "The program
// would cut into the part near X… Y… (Z…): …".
std::string CutIntoPartProblem(const std::vector<CentreMove>& path, const PartLimits& limits);

// The tolerance of the measure in the program's unit: 0.005 mm, .0002 in
// (fifty and two units of the last written decimal).
double MeasureTolerance(bool metric);

// The driver's measure of one entry: the program text the entry wrote, read
// with the program's arc-centre mode, against the entry's shape (its own
// group when it carries one, else its slot's) and material top. Profiles
// are measured for the distance and the side, contours, drilling, point to
// point and indexed rotary contours for their rapids; rotary wraps, thread
// milling and gear cutting, which cut about an axis or inside a hole of
// their own, are not measured. Throws MorvError with the reason.
void MeasureEntryProgram(std::string_view entryText, const MQEntry& e, const SlotTable& slots, bool metric,
                         bool absIJ);

}  // namespace morv
