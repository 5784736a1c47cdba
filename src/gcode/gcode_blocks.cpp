#include "gcode/gcode_blocks.h"

#include "core/globals.h"
#include "core/numtext.h"
#include "core/settings.h"
#include "core/shared_state.h"
#include "core/tracer.h"
#include "gcode/gcode_format.h"
#include "gcode/gcode_writers.h"
#include "platform/settings_store.h"

namespace morv {

GcodeState Gs;
std::string GcodeText;
cStringBuilder GcodeBuilder;

namespace {

const SharedStateReset kGcodeReset(StateScope::Everything, [] {
    Gs = GcodeState{};
    GcodeText.clear();
    GcodeBuilder.Clear();
});

std::string Option(const char* key) { return GcodeSettings().GetSetting("Options", key); }

// Options HomeStart, HomeEnd and Constraint TPprog: written when they read 1;
// empty means the default, 1.
bool OptionIsOne(const char* section, const char* key) {
    return SettingNumber(GcodeSettings(), section, key, 1) == 1;
}

std::string ReplaceAll(std::string text, const std::string& what, const std::string& with) {
    std::size_t pos = 0;
    while ((pos = text.find(what, pos)) != std::string::npos) {
        text.replace(pos, what.size(), with);
        pos += with.size();
    }
    return text;
}

// The home line of a rotary wrap entry, by the rotary setup. Setups 0 and 2
// turn the same axes as 1 and 3 and get the same home line.
const char* RotaryHomeLine() {
    std::string setup = Option("4thsetup");
    if (setup == "0" || setup == "1") return "G00 A0.0 X0.0";
    if (setup == "2" || setup == "3") return "G00 A0.0 Y0.0";
    if (setup == "5") return "G00 A0.0 Z0.0";
    return nullptr;
}

// A user block of the settings under its caption, after a blank line and,
// with blankAfter, before one; nothing when the block is empty. Returns
// whether it was written.
bool UserBlock(const std::string& block, const char* where, bool blankAfter) {
    if (block.empty()) return false;
    GcodeLine(" ");
    GcodeLine(Cat("(User block at ", where, ")"));
    GcodeLine(block);
    if (blankAfter) GcodeLine(" ");
    return true;
}

void RapidPlunge(double z, double a, double b, const std::string& axis) {
    double base = b < a ? b : a;
    double tp = ConstraintSetting(GcodeSettings(), "TPlane", Gs.Metric);
    if (!(tp > 0 && tp < Gs.SafeZ)) return;
    if (OptionIsOne("Constraint", "TPprog")) {
        GcodeLine(Cat("G00 ", axis, CoordText(z + base + tp)));
    } else {
        GcodeLine(Cat("G00 ", axis, CoordText(tp)));
    }
}

}  // namespace

const ISettingsStore& GcodeSettings() {
    if (!Gs.Settings) Fail(err::InvalidArgument, "G-code blocks used outside a generation");
    return *Gs.Settings;
}

MQEntry& CurrentEntry() {
    if (Gs.MQIndex < 0 || Gs.MQIndex >= kQueueSize) Fail(err::SubscriptOutOfRange, "Subscript out of range");
    return MQ[static_cast<std::size_t>(Gs.MQIndex)];
}

void RequireWorkChain(const MQEntry& e) {
    if (WorkChain.empty()) {
        Fail(err::SubscriptOutOfRange, Cat("Shape slot ", std::to_string(e.pshape), " holds no chain to cut"));
    }
}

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
    double mm = 0, in = 0;
    for (const Default& d : kDefaults) {
        if (key == d.key) {
            mm = d.mm;
            in = d.in;
        }
    }
    auto stored = ParseNumber(settings.GetSetting("Constraint", key));
    if (stored) return *stored;
    return SettingNumber(settings, "Constraint", key + (metric ? "mm" : "in"), metric ? mm : in);
}

void GcodeBegin(const ISettingsStore& settings) {
    MORV_TRACE("GcodeBegin");
    Gs = GcodeState{};
    Gs.Settings = &settings;
    GcodeText.clear();
    GcodeBuilder.Clear();
    double controller = SettingNumber(settings, "Options", "Controller", 0);
    if (!(controller >= 0 && controller <= 3) || controller != static_cast<int>(controller)) {
        Fail(err::InvalidArgument,
             Cat("The controller setting (", settings.GetSetting("Options", "Controller"), ") is not one of 0 to 3"));
    }
    Gs.Controller = static_cast<int>(controller);
    // Only the controllers whose header states the arc-centre mode get
    // absolute centres: the others read I and J relative to the arc start.
    Gs.AbsIJ = Gs.Controller <= ctLinuxCNC && SettingFlag(settings, "Options", "AbsIJ", false);
    Gs.Metric = SettingFlag(settings, "Options", "Metric", false);
    Gs.SafeZ = ConstraintSetting(settings, "SafeZ", Gs.Metric);
    Gs.CoordDecimals = 4;
}

void GcodeLine(std::string_view text) {
    std::size_t start = 0;
    while (true) {
        std::size_t br = text.find_first_of("\r\n", start);
        if (br == std::string_view::npos) break;
        GcodeBuilder.Append(text.substr(start, br - start));
        GcodeBuilder.Append("\r\n");
        start = br + ((text[br] == '\r' && br + 1 < text.size() && text[br + 1] == '\n') ? 2 : 1);
    }
    GcodeBuilder.Append(text.substr(start));
    GcodeBuilder.Append("\r\n");
}

std::string RetractLine(const std::string& axis) { return Cat("G00 ", axis, CoordText(Gs.SafeZ)); }

void GcodeHead() {
    MORV_TRACE("GcodeHead");
    GcodeLine("(Morv generated code)");
    GcodeLine(" ");
    GcodeLine("G17  (set xy plane)");
    GcodeLine("G90  (absolute mode)");
    GcodeLine("G40  (cancel cutter radius comp)");
    GcodeLine("G49  (cancel tool len offset)");
    GcodeLine("G80  (cancel canned cycle)");
    if (Gs.Controller == ctMach) GcodeLine("G50  (reset scale 1:1)");
    if (Gs.Controller <= ctLinuxCNC) GcodeLine(Gs.AbsIJ ? "G90.1 (IJ absolute arcs)" : "G91.1 (IJ relative arcs)");
    // Every controller is told the unit: a machine left in the other one
    // would cut the program 25.4 times too large or too small.
    GcodeLine(Gs.Metric ? "G21  (metric mode)" : "G20  (inch mode)");
    UserBlock(Option("GblkPS"), "program start", false);
}

void GcodeTC(const std::string& axis) {
    MORV_TRACE("GcodeTC");
    GcodeToolLines();
    GcodeLine(" ");
    GcodeLine(RetractLine(axis));
}

void GcodeToolLines() {
    const MQEntry& e = CurrentEntry();
    GcodeLine(" ");
    if (!e.ToolDesc.empty()) {
        GcodeLine(Cat("(", CommentSafe(e.ToolDesc), " )"));
    } else {
        GcodeLine(Cat("(Tool diameter: ", ShortText(e.tooldia), " )"));
    }
    GcodeLine("M05  (stop spindle)");
    if (e.toolnr == 0 || e.toolnr != Gs.LastTool) {
        Gs.LastTool = e.toolnr;
        GcodeLine(Cat("M06 T", std::to_string(e.toolnr), " (tool change)"));
    }
    GcodeLine(Cat("M03 S", ShortText(e.speed), " (spindle on)"));
    Gs.LastSpeed = e.speed;
    if (e.Flood) GcodeLine("M08  (flood on)");
    if (e.Mist) GcodeLine("M07  (mist on)");
}

void GcodeHS(int kind) {
    MORV_TRACE("GcodeHS");
    const MQEntry& e = CurrentEntry();
    Gs.StartsAtHome = false;
    if (OptionIsOne("Options", "HomeStart")) {
        if (kind == 0) {
            GcodeLine("G00 X0.0 Y0.0");
            Gs.StartsAtHome = true;
        } else if (kind == 1) {
            if (const char* home = RotaryHomeLine()) GcodeLine(home);
        } else if (kind == 2) {
            GcodeLine("G00 A0.0 X0.0 Y0.0");
            Gs.StartsAtHome = true;
        }
    }
    if (UserBlock(ReplaceAll(Option("GblkMQS"), "<CTOOL>", std::to_string(e.toolnr)), "queue entry start", true)) {
        Gs.StartsAtHome = false;  // the block may have moved the machine
    }
}

bool GcodeEntryUserBlock() {
    const MQEntry& e = CurrentEntry();
    return UserBlock(ReplaceAll(Option("GblkMQS"), "<CTOOL>", std::to_string(e.toolnr)), "queue entry start", true);
}

void GcodeFoot(const std::string& axis) {
    MORV_TRACE("GcodeFoot");
    GcodeLine(RetractLine(axis));
    GcodeLine(" ");
    GcodeLine("M05  (stop spindle)");
    GcodeLine("M09  (all coolant off)");
}

void GcodeHE(int kind) {
    MORV_TRACE("GcodeHE");
    UserBlock(Option("GblkMQE"), "queue entry end", true);
    if (!OptionIsOne("Options", "HomeEnd")) return;
    if (kind == 0) {
        GcodeLine("G00 X0.0 Y0.0");
    } else if (kind == 1) {
        if (const char* home = RotaryHomeLine()) GcodeLine(home);
    } else if (kind == 2) {
        GcodeLine("G00 A0.0");
        GcodeLine("G00 X0.0 Y0.0");
    }
}

void GcodeEnd() {
    MORV_TRACE("GcodeEnd");
    UserBlock(Option("GblkPE"), "program end", false);
    GcodeLine(" ");
    GcodeLine("M30  (end with rewind)");
}

void CheckRapidPlunge(double z, double a, double b, const std::string& axis) {
    MORV_TRACE("CheckRapidPlunge");
    RapidPlunge(z, a, b, axis);
}

void CheckRapidPlunge2(double z, double a, double b, const std::string& axis) {
    MORV_TRACE("CheckRapidPlunge2");
    RapidPlunge(z, a, b, axis);
}

}  // namespace morv
