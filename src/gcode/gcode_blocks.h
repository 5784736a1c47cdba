#pragma once
// The G-code program being written: its settings, the state its writers
// share, the line writer and the blocks at its start and end.
//
// A GcodeProgram is made for one generation and writes into the text buffer
// it is given; the per-entry writers (EntryWriter, gcode_writers.h) write
// through it. Nothing here reads the queue or the working chains: whoever
// runs a generation hands them in. A writer that cannot finish throws
// MorvError (through Fail): the driver then discards the whole program.
#include <string>
#include <string_view>

#include "core/string_builder.h"

namespace morv {

class ISettingsStore;

// Controller dialects (setting Options/Controller).
enum ControllerType : int { ctMach = 0, ctLinuxCNC = 1, ctGeneric = 2, ctGBRL = 3 };
// Caption of a controller dialect; "" for an unknown code.
const char* ControllerCaption(int controller);

// What the writers of one program share; read from the settings when the
// program starts, then kept up by the writers.
struct GcodeState {
    int Controller = ctMach;        // ControllerType
    bool AbsIJ = false;             // arc centres absolute (true) or relative to the arc start
    bool Metric = false;            // program unit mm (true) or inch
    double SafeZ = 0;               // safe height of rapids, tool blocks and feet
    int LastTool = -1;              // tool number of the last tool change written
    double LastSpeed = 0;           // spindle speed last written
    // The entry-start block has just moved the machine home to X0 Y0 (and
    // nothing else moved it since): the writers may take (0, 0) as the
    // position they start from. Otherwise their first move always rapids.
    bool StartsAtHome = false;
};

// Constraint values in the active unit: the key itself ("SafeZ", "TPlane"),
// or, when it is empty, the unit's key ("SafeZmm"/"SafeZin"), or the
// default of that unit.
double ConstraintSetting(const ISettingsStore& settings, const std::string& key, bool metric);

class GcodeProgram {
public:
    // Starts a program: empties `out` and reads the controller, arc-centre
    // mode, unit and safe height from the settings. Throws MorvError for a
    // controller setting outside 0 to 3. Both must outlive the program.
    GcodeProgram(const ISettingsStore& settings, StringBuilder& out);
    GcodeProgram(const GcodeProgram&) = delete;
    GcodeProgram& operator=(const GcodeProgram&) = delete;

    const ISettingsStore& Settings() const { return settings_; }
    GcodeState& State() { return state_; }
    const GcodeState& State() const { return state_; }
    bool Gbrl() const { return state_.Controller == ctGBRL; }
    // The setting of section Options.
    std::string Option(const char* key) const;
    // Options HomeStart, HomeEnd and Constraint TPprog: on when they read 1;
    // empty means the default, 1.
    bool OptionIsOne(const char* section, const char* key) const;

    // Appends text and CR LF to the program. Line breaks inside the text
    // (user blocks) are written as CR LF too.
    void Line(std::string_view text);
    // A user block of the settings under its caption, after a blank line
    // and, with blankAfter, before one; nothing when the block is empty.
    // Returns whether it was written.
    bool UserBlock(const std::string& block, const char* where, bool blankAfter);
    // The program written so far.
    std::string_view Text() const { return out_.View(); }
    // The retract to the safe height: "G00 Z1.0000".
    std::string RetractLine(const std::string& axis = "Z") const;

    // The program's first lines (modes, unit, the program-start user block)
    // and its last (the program-end user block, M30).
    void WriteHeader();
    void WriteEnd();

private:
    const ISettingsStore& settings_;
    StringBuilder& out_;
    GcodeState state_;
};

}  // namespace morv
