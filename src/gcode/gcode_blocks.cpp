/*
 * Writes the text that surrounds the cuts of a G-code program: the header and end, and for each
 * queue entry the tool block, start, transit rapid, foot and end. Constructing a GcodeProgram
 * clears the buffer and reads controller, arc mode, unit and safe height into one shared state,
 * and every line of output then passes through Line. Each EntryWriter works on that same state, so
 * the tool one entry loads decides whether the next one writes a tool change. The entry start also
 * leaves a flag there from which the contour writer knows whether the tool already stands over X0
 * Y0.
 */
#include "gcode/gcode_blocks.h"

#include "core/numtext.h"
#include "core/string_builder.h"
#include "core/settings.h"
#include "core/tracer.h"
#include "gcode/gcode_format.h"
#include "gcode/gcode_writers.h"
#include "platform/settings_store.h"

namespace morv {

namespace {


// The home line of a rotary wrap entry, by the rotary setup. Setups 0 and 2
// turn the same axes as 1 and 3 and get the same home line.
const char* RotaryHomeLine(const GcodeProgram& program) {
    std::string setup = program.Option("4thsetup");
    if (setup == "0" || setup == "1") return "G00 A0.0 X0.0";
    if (setup == "2" || setup == "3") return "G00 A0.0 Y0.0";
    if (setup == "5") return "G00 A0.0 Z0.0";
    // Any other setup, an empty setting included, has no home line; both callers test for null and
    // then write nothing.
    return nullptr;
}

}  // namespace

const char* ControllerCaption(int controller) {
    switch (controller) {
    case ctMach: return "Mach3/4";
    case ctLinuxCNC: return "LinuxCNC (EMC)";
    case ctGeneric: return "Generic (NIST standard)";
    case ctGBRL: return "GBRL";
    default: return "";
    }
}

double ConstraintSetting(const ISettingsStore& settings, const std::string& key, bool metric) {
    struct Default {
        const char* key;
        double mm;
        double in;
    };
    static const Default kDefaults[] = {{"SafeZ", 20, 1}, {"TPlane", 2, 0.1}, {"MaxFeed", 250, 10}};
    // A key missing from the table keeps 0 as its default in both units.
    double mm = 0, in = 0;
    for (const Default& d : kDefaults) {
        if (key == d.key) {
            mm = d.mm;
            in = d.in;
        }
    }
    // A number under the plain key is returned as it stands, whatever the unit. Otherwise the
    // unit's own key is read: for SafeZ in a metric program that is SafeZmm, with 20 as its
    // default, and in an inch program SafeZin, with 1.
    auto stored = ParseNumber(settings.GetSetting("Constraint", key));
    if (stored) return *stored;
    return SettingNumber(settings, "Constraint", key + (metric ? "mm" : "in"), metric ? mm : in);
}

GcodeProgram::GcodeProgram(const ISettingsStore& settings, StringBuilder& out) : settings_(settings), out_(out) {
    MORV_TRACE("GcodeBegin");
    out_.Clear();
    double controller = SettingNumber(settings, "Options", "Controller", 0);
    // Read as a double so that a setting such as 1.5 is refused rather than cut down to 1. The
    // range test is negated so that it catches NaN too, and it stands first so that only values
    // from 0 to 3 reach the cast.
    if (!(controller >= 0 && controller <= 3) || controller != static_cast<int>(controller)) {
        Fail(err::InvalidArgument,
             Cat("The controller setting (", settings.GetSetting("Options", "Controller"), ") is not one of 0 to 3"));
    }
    state_.Controller = static_cast<int>(controller);
    // Only the controllers whose header states the arc-centre mode get
    // absolute centres: the others read I and J relative to the arc start.
    state_.AbsIJ = state_.Controller <= ctLinuxCNC && SettingFlag(settings, "Options", "AbsIJ", false);
    state_.Metric = SettingFlag(settings, "Options", "Metric", false);
    // Needs Metric to be set already, since the unit picks the key and the default.
    state_.SafeZ = ConstraintSetting(settings, "SafeZ", state_.Metric);
}

std::string GcodeProgram::Option(const char* key) const { return settings_.GetSetting("Options", key); }

bool GcodeProgram::OptionIsOne(const char* section, const char* key) const {
    return SettingNumber(settings_, section, key, 1) == 1;
}

void GcodeProgram::Line(std::string_view text) {
    std::size_t start = 0;
    while (true) {
        std::size_t br = text.find_first_of("\r\n", start);
        if (br == std::string_view::npos) break;
        out_.Append(text.substr(start, br - start));
        out_.Append("\r\n");
        // CR LF counts as one break, a lone CR or LF as one each. For "a", CR, LF, "b" the break
        // is found at 1 and the next search starts at 3.
        start = br + ((text[br] == '\r' && br + 1 < text.size() && text[br + 1] == '\n') ? 2 : 1);
    }
    // The rest is written even when it is empty, so an empty text gives an empty line and a text
    // ending in a break gives one more line.
    out_.Append(text.substr(start));
    out_.Append("\r\n");
}

bool GcodeProgram::UserBlock(const std::string& block, const char* where, bool blankAfter) {
    if (block.empty()) return false;
    Line(" ");
    Line(Cat("(User block at ", where, ")"));
    Line(block);
    if (blankAfter) Line(" ");
    return true;
}

std::string GcodeProgram::RetractLine(const std::string& axis) const {
    return Cat("G00 ", axis, CoordText(state_.SafeZ));
}

void GcodeProgram::WriteHeader() {
    MORV_TRACE("GcodeHead");
    Line("(Morv generated code)");
    Line(" ");
    Line("G17  (set xy plane)");
    Line("G90  (absolute mode)");
    Line("G40  (cancel cutter radius comp)");
    Line("G49  (cancel tool len offset)");
    Line("G80  (cancel canned cycle)");
    if (state_.Controller == ctMach) Line("G50  (reset scale 1:1)");
    // The same controller test as in the constructor, so AbsIJ is true only in programs that
    // announce it with G90.1.
    if (state_.Controller <= ctLinuxCNC) Line(state_.AbsIJ ? "G90.1 (IJ absolute arcs)" : "G91.1 (IJ relative arcs)");
    // Every controller is told the unit: a machine left in the other one
    // would cut the program 25.4 times too large or too small.
    Line(state_.Metric ? "G21  (metric mode)" : "G20  (inch mode)");
    UserBlock(Option("GblkPS"), "program start", false);
}

void GcodeProgram::WriteEnd() {
    MORV_TRACE("GcodeEnd");
    // Written ahead of M30, because M30 ends the program and nothing after it would run.
    UserBlock(Option("GblkPE"), "program end", false);
    Line(" ");
    Line("M30  (end with rewind)");
}

// The factor that takes a length in the tool's unit to the program's. A 0.25 inch tool in a metric
// program becomes 6.35, and a 10 mm tool in an inch program about 0.3937.
double ToolUnitScale(bool metricProgram, bool metricTool) {
    if (metricProgram == metricTool) return 1;
    return metricProgram ? 25.4 : 0.039370079;
}

EntryWriter::EntryWriter(GcodeProgram& program, const MQEntry& entry)
    : program_(program), entry_(entry), unitScale_(ToolUnitScale(program.State().Metric, entry.tmetric)) {}

void EntryWriter::RequireChain(const ElementList& chain) const {
    if (chain.empty()) {
        Fail(err::SubscriptOutOfRange,
             Cat("Shape slot ", std::to_string(entry_.pshape), " holds no chain to cut"));
    }
}

void EntryWriter::WriteToolChange(const std::string& axis) {
    MORV_TRACE("GcodeTC");
    WriteToolLines();
    program_.Line(" ");
    program_.Line(program_.RetractLine(axis));
}

void EntryWriter::WriteToolLines() {
    const MQEntry& e = entry_;
    GcodeState& s = program_.State();
    program_.Line(" ");
    if (!e.ToolDesc.empty()) {
        // The description lands inside a parenthesised comment, which a closing parenthesis in it
        // would end early.
        program_.Line(Cat("(", CommentSafe(e.ToolDesc), " )"));
    } else {
        // The diameter as the entry keeps it, in the tool's own unit, which
        // may be the other one than the program's: the unit stands beside it.
        program_.Line(Cat("(Tool diameter: ", ShortText(e.tooldia), e.tmetric ? " mm" : " in", " )"));
    }
    program_.Line("M05  (stop spindle)");
    // LastTool starts at -1, so the first entry gets its M06. Tool number 0 never counts as
    // already loaded: entries with tools 3, 3, 0, 0 write T3, nothing, T0, T0.
    if (e.toolnr == 0 || e.toolnr != s.LastTool) {
        s.LastTool = e.toolnr;
        program_.Line(Cat("M06 T", std::to_string(e.toolnr), " (tool change)"));
    }
    program_.Line(Cat("M03 S", ShortText(e.speed), " (spindle on)"));
    s.LastSpeed = e.speed;
    if (e.Flood) program_.Line("M08  (flood on)");
    if (e.Mist) program_.Line("M07  (mist on)");
}

void EntryWriter::WriteEntryStart(int kind) {
    MORV_TRACE("GcodeHS");
    GcodeState& s = program_.State();
    // Cleared first, so that a home position from the entry before is not carried over when this
    // one writes no home move.
    s.StartsAtHome = false;
    if (program_.OptionIsOne("Options", "HomeStart")) {
        if (kind == ekPlain) {
            program_.Line("G00 X0.0 Y0.0");
            s.StartsAtHome = true;
        } else if (kind == ekRotaryWrap) {
            // The flag stays false here: a rotary home line names only one linear axis, or Z, and
            // so does not put the tool over X0 Y0.
            if (const char* home = RotaryHomeLine(program_)) program_.Line(home);
        } else if (kind == ekIndexedRotary) {
            program_.Line("G00 A0.0 X0.0 Y0.0");
            s.StartsAtHome = true;
        }
    }
    if (WriteEntryUserBlock()) {
        s.StartsAtHome = false;  // the block may have moved the machine
    }
}

bool EntryWriter::WriteEntryUserBlock() {
    return program_.UserBlock(ReplaceAll(program_.Option("GblkMQS"), "<CTOOL>", std::to_string(entry_.toolnr)),
                              "queue entry start", true);
}

void EntryWriter::WriteFoot(const std::string& axis) {
    MORV_TRACE("GcodeFoot");
    // The retract comes before M05, so the tool leaves the material while it still turns.
    program_.Line(program_.RetractLine(axis));
    program_.Line(" ");
    program_.Line("M05  (stop spindle)");
    program_.Line("M09  (all coolant off)");
}

void EntryWriter::WriteEntryEnd(int kind) {
    MORV_TRACE("GcodeHE");
    program_.UserBlock(program_.Option("GblkMQE"), "queue entry end", true);
    if (!program_.OptionIsOne("Options", "HomeEnd")) return;
    if (kind == ekPlain) {
        program_.Line("G00 X0.0 Y0.0");
    } else if (kind == ekRotaryWrap) {
        if (const char* home = RotaryHomeLine(program_)) program_.Line(home);
    } else if (kind == ekIndexedRotary) {
        // The rotary axis turns back in a block of its own, before X and Y move.
        program_.Line("G00 A0.0");
        program_.Line("G00 X0.0 Y0.0");
    }
}

void EntryWriter::RapidToTransitPlane(double materialTop, const std::string& axis, const char* procedure) {
    MORV_TRACE(procedure);
    const GcodeState& s = program_.State();
    const double tp = ConstraintSetting(program_.Settings(), "TPlane", s.Metric);
    // A transit plane of 0 or less, or one not below the safe height, turns this rapid off.
    if (!(tp > 0 && tp < s.SafeZ)) return;
    // With TPprog on, the plane is measured from the material top, otherwise from Z0. With a plane
    // of 2, a safe height of 20 and the material top at -5, the rapid goes to -3 when it is on and
    // to 2 when it is off.
    const double height = program_.OptionIsOne("Constraint", "TPprog") ? materialTop + tp : tp;
    // A rapid ends above the material still there, or is not written: the
    // plunge then feeds down from where the tool is.
    // (Compared as written: a plane a hair above the material is written on
    // it.)
    if (!(height < s.SafeZ && RoundHalfEven(height, 4) > RoundHalfEven(materialTop, 4))) return;
    program_.Line(Cat("G00 ", axis, CoordText(height)));
}

}  // namespace morv
