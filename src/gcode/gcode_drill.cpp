// Drilling cycles (types 3 to 6) and point to point with pause (type 7):
// every cutting line of the chain is a position, taken at its end point.
#include <cmath>
#include <string>

#include "core/math_functions.h"
#include "core/settings.h"
#include "core/tracer.h"
#include "gcode/gcode_blocks.h"
#include "gcode/gcode_format.h"
#include "gcode/gcode_writers.h"
#include "platform/settings_store.h"

namespace morv {

namespace {

GcodeWords& XY(GcodeWords& w, const Point3& p) { return w.C('X', p.x).C('Y', p.y); }

// The optional precision approach: a rapid to a point PAdist away in the
// direction PAangle, then a feed move onto the position.
struct Approach {
    bool on = false;
    double dx = 0;
    double dy = 0;
    double feed = 0;

    explicit Approach(const MQEntry& e) : on(e.PAenable), feed(e.PAfeed) {
        if (!on) return;
        dx = std::cos(DtR(e.PAangle)) * e.PAdist;
        dy = std::sin(DtR(e.PAangle)) * e.PAdist;
    }
    void Write(GcodeProgram& program, const Point3& p) const {
        GcodeWords rapid;
        program.Line(XY(rapid.W("G00"), Point3{p.x + dx, p.y + dy, 0}).Text());
        GcodeWords move;
        program.Line(XY(move.W("G01"), p).F(feed, program.Gbrl()).Text());
    }
};

bool IsPosition(const ChainElement& el) { return el.cut && el.isline; }

std::string Word(char letter, double v) { return GcodeWords().C(letter, v).Text(); }

// An entry with no position to go to would be written as a program that
// does nothing, as if it had done its work.
void RequirePositions(const ElementList& chain, const MQEntry& e, const char* what) {
    for (const ChainElement& el : chain)
        if (IsPosition(el)) return;
    Fail(err::InvalidArgument,
         Cat("Shape slot ", std::to_string(e.pshape), " holds no point or line end to ", what));
}

}  // namespace

// A drilling cycle; code is its G word ("G81"), extra the word after Z
// ("P.5000" for the dwell, "Q.1000" for the peck), or "".
void EntryWriter::WriteDrillCycle(const ElementList& chain, const char* code, const std::string& extra) {
    const MQEntry& e = entry_;
    RequireChain(chain);
    RequirePositions(chain, e, "drill");
    const Approach pa(e);
    const bool gbrl = program_.Gbrl();
    const char* mode = SettingFlag(program_.Settings(), "Options", "CanG98", false) ? "G98" : "G99";
    bool firstHole = true;
    for (const ChainElement& el : chain) {
        if (!IsPosition(el)) continue;
        if (pa.on) pa.Write(program_, el.p2);
        GcodeWords w;
        if (pa.on || firstHole) {
            XY(w.W(code).W(mode), el.p2).C('Z', -std::fabs(e.depth));
            if (!extra.empty()) w.W(extra);
            // The retract plane keeps four decimals: with one, a retract of
            // 0.04 would be R.0, a rapid at the surface between holes.
            w.C('R', std::fabs(e.retract));
            w.F(e.feed, gbrl);
        } else {
            XY(w, el.p2);
        }
        program_.Line(w.Text());
        if (pa.on) program_.Line("G80");
        firstHole = false;
    }
}

void EntryWriter::WriteStandardDrilling(const ElementList& chain) {
    MORV_TRACE("GcodeDS");
    WriteDrillCycle(chain, "G81", "");
}

void EntryWriter::WriteDwellDrilling(const ElementList& chain) {
    MORV_TRACE("GcodeDD");
    WriteDrillCycle(chain, "G82", Word('P', entry_.time));
}

void EntryWriter::WritePeckDrilling(const ElementList& chain) {
    MORV_TRACE("GcodeDP");
    WriteDrillCycle(chain, "G83", Word('Q', entry_.step));
}

void EntryWriter::WriteRapidPeckDrilling(const ElementList& chain) {
    MORV_TRACE("GcodeDR");
    WriteDrillCycle(chain, "G73", Word('Q', entry_.step));
}

void EntryWriter::WritePositionsWithPause(const ElementList& chain) {
    MORV_TRACE("GcodePP");
    RequireChain(chain);
    RequirePositions(chain, entry_, "move to");
    const Approach pa(entry_);
    for (const ChainElement& el : chain) {
        if (!IsPosition(el)) continue;
        if (pa.on) {
            pa.Write(program_, el.p2);
        } else {
            GcodeWords w;
            program_.Line(XY(w.W("G00"), el.p2).Text());
        }
        program_.Line("M01");
    }
}

}  // namespace morv
