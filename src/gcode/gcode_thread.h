#pragma once
// Thread milling (type 11): a helix at the thread's radius at every thread
// location, from the top of the work to the thread's depth or back up.
#include <string>
#include <vector>

#include "core/records.h"

namespace morv {

// Codes of a thread entry's options.
enum ThreadSide : int { tsInternal = 0, tsExternal = 1 };  // CLoffside
enum ThreadHand : int { thRight = 0, thLeft = 1 };         // CLpocketdir
enum ThreadUnits : int { tuInch = 0, tuMetric = 1 };       // ThreadType

// Most turns one helix may make.
constexpr double kMaxThreadTurns = 10000;

// How a thread entry is cut, in program units.
struct ThreadPlan {
    std::vector<Point3> locations;  // centres of the threads, in order
    double pitch = 0;               // advance per turn
    double radius = 0;              // of the helix the cutter's centre follows
    double approach = 0;            // distance from the centre where the cutter goes down and comes up
    double depth = 0;               // the helix runs between Z 0 and -depth
    bool clockwise = false;         // G02 (otherwise G03)
    bool downward = false;          // the helix starts at Z 0 and ends at -depth
};

// The thread's locations: the single position, or for "Shape based" every
// chain of the slot that is one point (the point) or one full circle (its
// centre), in chain order.
std::vector<Point3> ThreadLocations(const MQEntry& e, const SlotTable& slots);

// The plan of a thread entry for a program in inches or millimetres;
// toolScale turns the entry's tool diameter into program units. Throws
// MorvError with the reason when the entry cannot be cut: no location, a
// slot outside 0 to 9, a pitch, depth, feed or diameter not above 0, a minor
// diameter above the major, an internal thread the cutter does not fit in,
// or too many turns.
ThreadPlan PlanThread(const MQEntry& e, const SlotTable& slots, bool metricProgram, double toolScale);

// The reason the entry cannot be cut, or "" (PlanThread's refusals).
std::string ThreadEntryProblem(const MQEntry& e, const SlotTable& slots, bool metricProgram, double toolScale);

// The cut is written by EntryWriter::WriteThreadMilling, which throws
// MorvError when PlanThread refuses the entry.

}  // namespace morv
