#pragma once
// The G-code program text, its line writer and the fixed blocks around every
// queue entry, with the module state that all program writers share.
//
// Every writer reads the entry MQ[Gs.MQIndex], the state below and WorkChain
// or Cgrp as the driver prepared them, and emits each line through
// GcodeLine. A writer that cannot finish throws MorvError (through Fail):
// the driver then discards the whole program.
#include <string>
#include <string_view>

#include "core/string_builder.h"

namespace morv {

class ISettingsStore;
struct MQEntry;

// Controller dialects (setting Options/Controller).
enum ControllerType : int { ctMach = 0, ctLinuxCNC = 1, ctGeneric = 2, ctGBRL = 3 };
// Caption of a controller dialect; "" for an unknown code.
const char* ControllerCaption(int controller);

// The state every program writer shares; each generation sets it afresh.
struct GcodeState {
    int MQIndex = 0;                // queue entry being written
    int Controller = ctMach;        // ControllerType
    bool AbsIJ = false;             // arc centres absolute (true) or relative to the arc start
    bool Metric = false;            // program unit mm (true) or inch
    double SafeZ = 0;               // safe height of rapids, tool blocks and feet
    int CoordDecimals = 4;          // decimals of the contour writer's coordinate words
    int LastTool = -1;              // tool number of the last tool change written
    double LastSpeed = 0;           // spindle speed last written
    double UnitScale = 1;           // entry's tool unit -> program unit (tool diameter only)
    int CompSide = 0;               // 0 left (G41), otherwise right (G42)
    // The entry-start block has just moved the machine home to X0 Y0 (and
    // nothing else moved it since): the writers may take (0, 0) as the
    // position they start from. Otherwise their first move always rapids.
    bool StartsAtHome = false;
    const ISettingsStore* Settings = nullptr;  // read by the blocks at every call
};
extern GcodeState Gs;

// The text of the last generated program; "" after a failed generation.
extern std::string GcodeText;
// Collects the lines during a generation.
extern cStringBuilder GcodeBuilder;

// Starts a generation: empties the program, resets the state and reads the
// controller, arc-centre mode, unit and safe height from the settings.
// Throws MorvError for a controller setting outside 0 to 3.
void GcodeBegin(const ISettingsStore& settings);

// The settings of the running generation; throws MorvError outside one.
const ISettingsStore& GcodeSettings();

// Constraint values in the active unit: the key itself ("SafeZ", "TPlane"),
// or, when it is empty, the unit's key ("SafeZmm"/"SafeZin"), or the
// default of that unit.
double ConstraintSetting(const ISettingsStore& settings, const std::string& key, bool metric);

// Appends text and CR LF to the program. Line breaks inside the text (user
// blocks) are written as CR LF too.
void GcodeLine(std::string_view text);

// The fixed blocks. axis is the letter of the safe-height axis ("Z" or "X");
// kind is 0 plain, 1 rotary wrap, 2 indexed rotary.
void GcodeHead();
void GcodeTC(const std::string& axis);
void GcodeHS(int kind);
// The tool block's lines up to its coolant lines (GcodeTC without its
// closing blank line and retract): the gear writer's own tool block.
void GcodeToolLines();
// The user block of Options/GblkMQS alone ("<CTOOL>" replaced by the tool
// number), as the entry-start block writes it; nothing when it is empty.
// Returns whether it was written.
bool GcodeEntryUserBlock();
void GcodeFoot(const std::string& axis);
void GcodeHE(int kind);
void GcodeEnd();

// The transit-plane rapid before a plunge to level z; a and b are two heights
// of which the smaller is taken (step and full depth). Writes nothing when
// the transit plane is not strictly between 0 and SafeZ.
void CheckRapidPlunge(double z, double a, double b, const std::string& axis = "Z");
void CheckRapidPlunge2(double z, double a, double b, const std::string& axis = "Z");

// The retract to the safe height: "G00 Z1.0000".
std::string RetractLine(const std::string& axis = "Z");

}  // namespace morv
