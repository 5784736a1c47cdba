#pragma once
// The writer of one queue entry's G-code: the fixed blocks around its cut
// and the cut of every operation type. An EntryWriter is given the program
// it writes into and the entry it writes; each cut takes the chain or group
// it cuts as an argument, as the driver prepared it. A writer that cannot
// write its whole cut throws MorvError.
#include <string>
#include <vector>

#include "core/records.h"
#include "gcode/gcode_blocks.h"

namespace morv {

class GcodeWords;

// What the home moves of an entry's start and end block are for.
enum EntryKind : int { ekPlain = 0, ekRotaryWrap = 1, ekIndexedRotary = 2 };

// The factor that turns a tool diameter in the tool's unit into program units.
double ToolUnitScale(bool metricProgram, bool metricTool);

class EntryWriter {
public:
    // Both must outlive the writer.
    EntryWriter(GcodeProgram& program, const MQEntry& entry);

    GcodeProgram& Program() { return program_; }
    const GcodeProgram& Program() const { return program_; }
    const MQEntry& Entry() const { return entry_; }
    // The entry's tool unit -> program unit (tool diameter only).
    double UnitScale() const { return unitScale_; }

    // The fixed blocks. axis is the letter of the safe-height axis ("Z" or
    // "X"); kind is an EntryKind.
    // The tool block: tool comment, spindle, tool change, coolant, retract.
    void WriteToolChange(const std::string& axis);
    // The tool block's lines up to its coolant lines (WriteToolChange
    // without its closing blank line and retract): the gear cut's own block.
    void WriteToolLines();
    // The home move of the entry start and the entry-start user block.
    void WriteEntryStart(int kind);
    // The user block of Options/GblkMQS alone ("<CTOOL>" replaced by the
    // tool number), as the entry start writes it; nothing when it is empty.
    // Returns whether it was written.
    bool WriteEntryUserBlock();
    // Retract, spindle and coolant off.
    void WriteFoot(const std::string& axis);
    // The entry-end user block and the home move.
    void WriteEntryEnd(int kind);

    // The transit-plane rapid before a plunge, over material that still
    // stands at `materialTop` where the tool comes down: the material top
    // before the first pass, the level of the pass before it after that.
    // With a relative transit plane (Constraint TPprog 1) the rapid ends
    // TPlane above that level, otherwise at TPlane. Nothing is written when
    // TPlane is not above 0, or when the height is not below the safe height
    // (where the tool already is) or not above the material. `procedure` is
    // the name the tracer is given.
    void RapidToTransitPlane(double materialTop, const std::string& axis = "Z",
                             const char* procedure = "CheckRapidPlunge");

    // The cuts. Those of a chain throw MorvError when it is empty (the
    // entry's slot holds no chain).
    // Profile with cutter compensation (types 0 and 1) on the side compSide
    // (0 left, G41; otherwise right, G42). Sets the cut and skip flags of
    // the leads as the passes take them.
    void WriteCompensatedProfile(ElementList& chain, int compSide);
    // Drilling cycles at the end of every cutting line: standard (3), dwell
    // (4), peck (5), rapid peck (6).
    void WriteStandardDrilling(const ElementList& chain);
    void WriteDwellDrilling(const ElementList& chain);
    void WritePeckDrilling(const ElementList& chain);
    void WriteRapidPeckDrilling(const ElementList& chain);
    // Point to point with pause (7).
    void WritePositionsWithPause(const ElementList& chain);
    // Contour (2): every chain of the group along its planned trajectory,
    // in depth passes with ramps and holding tabs. Recomputes the group's
    // chains first. Returns what the user should know of the written cut
    // (tabs moved onto their chains or left out), or "".
    std::string WriteContour(Group& group);
    // The chain in depth passes (the cut of each index position).
    void WriteDepthPassContour(const ElementList& chain);
    // Indexed rotary contour (9): the depth-pass contour at every index
    // position of the A axis.
    void WriteIndexedRotaryContour(const ElementList& chain);
    // Rotary wrap (8) for the rotary setups: A on X ("0", "1"), A on Y
    // ("2", "3"), horizontal C head ("5", depth on X).
    void WriteWrapAonX(const ElementList& chain);
    void WriteWrapAonY(const ElementList& chain);
    void WriteWrapHorizontal(const ElementList& chain);
    // Thread milling (11) at the entry's thread locations (gcode_thread.h).
    void WriteThreadMilling(const SlotTable& slots);
    // Gear cutting (12): the whole block of the entry (its own tool block,
    // start, passes and foot). Returns a warning for the user, or "".
    // Throws MorvError for an entry GearEntryProblem refuses and for a
    // rotary setup without axes for gear cutting ("4" and unknown codes).
    std::string WriteGearCut();

    // Throws MorvError when the chain is empty: the entry's slot holds no
    // chain to cut.
    void RequireChain(const ElementList& chain) const;

private:
    void WriteDrillCycle(const ElementList& chain, const char* code, const std::string& extra);
    void WriteWrap(const ElementList& chain, const char* depthAxis, void (*moveWords)(GcodeWords&, const Point3&));

    GcodeProgram& program_;
    const MQEntry& entry_;
    const double unitScale_;
};

// The reason an indexed rotary entry's positions cannot be written, or "":
// the count must be a whole number from 2 to kMaxIndexPositions (as on the
// operation panel), the angles finite.
std::string IndexPositionsProblem(const MQEntry& e);

// A position as written: each coordinate rounded to 4 decimals.
struct WrittenPos {
    double x = 0;
    double y = 0;
    bool operator==(const WrittenPos&) const = default;
};
WrittenPos Rounded(const Point3& p);

// Whether the arc `el`, from `from` (where the tool stands, as written),
// goes into the program as a straight move: an arc of less than a half turn
// whose ends would be written alike (to the controller a whole circle), and
// an arc of any sweep whose radius is below what the program writes (its
// centre written at its ends: an arc of no radius to the controller).
bool ArcWrittenStraight(const ChainElement& el, const WrittenPos& from);

// The pass levels of a depth-pass cut from the material top ztop down to
// -|depth| in steps of |step|: the first pass at ztop - |step| (or the full
// depth when that is higher), the last at -|depth| exactly (a level that
// rounds to it at 4 decimals is taken as it). A full depth at the top (at 4
// decimals) is one pass at the top, whatever the step. Throws MorvError when
// the full depth lies above the top (DepthAboveTopProblem), when the passes
// would never reach it (a step of 0) or would number more than kMaxPasses.
constexpr int kMaxPasses = 10000;
std::vector<double> PassLevels(double ztop, double depth, double step);

// The reason a depth-pass cut from the material top ztop to the full depth
// -|depth| cuts nothing, or "": the full depth lies above the top (at 4
// decimals), in the air.
std::string DepthAboveTopProblem(double ztop, double depth);

// The reason a hole from the material top ztop to -|depth| drills nothing,
// or "": the full depth is not below the top (at 4 decimals).
std::string FullDepthProblem(double ztop, double depth);

}  // namespace morv
