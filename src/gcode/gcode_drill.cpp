// Drilling cycles (types 3 to 6) and point to point with pause (type 7):
// every cutting line of the chain is a position, taken at its end point.
#include <cmath>
#include <string>

#include "core/globals.h"
#include "core/math_functions.h"
#include "core/settings.h"
#include "core/tracer.h"
#include "gcode/gcode_blocks.h"
#include "gcode/gcode_format.h"
#include "gcode/gcode_writers.h"
#include "platform/settings_store.h"

namespace morv {

namespace {

std::string XY(double x, double y) { return "X" + CoordText(x) + " Y" + CoordText(y); }

// The optional precision approach: a rapid to a point PAdist away in the
// direction PAangle, then a feed move onto the position.
struct Approach {
    bool on = false;
    double dx = 0;
    double dy = 0;
    std::string feed;

    explicit Approach(const MQEntry& e) : on(e.PAenable) {
        if (!on) return;
        dx = std::cos(DtR(e.PAangle)) * e.PAdist;
        dy = std::sin(DtR(e.PAangle)) * e.PAdist;
        feed = FeedText(e.PAfeed);
    }
    void Write(const Point3& p) const {
        GcodeLine("G00 " + XY(p.x + dx, p.y + dy));
        if (Gs.Controller == ctGBRL) GcodeLine("F" + feed + " G01 " + XY(p.x, p.y));
        else GcodeLine("G01 " + XY(p.x, p.y) + " F" + feed);
    }
};

bool IsPosition(const ChainElement& el) { return el.cut && el.isline; }

// code is the cycle word ("G81"); extra the word after Z ("P.5000"), or "".
void DrillCycle(const char* code, const std::string& extra) {
    const MQEntry& e = CurrentEntry();
    RequireWorkChain(e);
    const Approach pa(e);
    const bool gbrl = Gs.Controller == ctGBRL;
    const std::string mode = SettingFlag(GcodeSettings(), "Options", "CanG98", false) ? "G98 " : "G99 ";
    // The retract plane is written with the coordinate format: with one
    // decimal a retract of 0.04 would become R.0, a rapid at the surface.
    std::string tail = " Z" + CoordText(-std::fabs(e.depth));
    if (!extra.empty()) tail += " " + extra;
    tail += " R" + CoordText(std::fabs(e.retract));
    const std::string feed = "F" + FeedText(e.feed);
    bool firstHole = true;
    for (const ChainElement& el : WorkChain) {
        if (!IsPosition(el)) continue;
        const std::string xy = XY(el.p2.x, el.p2.y);
        if (pa.on) pa.Write(el.p2);
        if (pa.on || firstHole) {
            if (gbrl) GcodeLine(feed + " " + code + " " + mode + xy + tail);
            else GcodeLine(std::string(code) + " " + mode + xy + tail + " " + feed);
        } else {
            GcodeLine(xy);
        }
        if (pa.on) GcodeLine("G80");
        firstHole = false;
    }
}

}  // namespace

void GcodeDS() {
    MORV_TRACE("GcodeDS");
    DrillCycle("G81", "");
}

void GcodeDD() {
    MORV_TRACE("GcodeDD");
    DrillCycle("G82", "P" + CoordText(CurrentEntry().time));
}

void GcodeDP() {
    MORV_TRACE("GcodeDP");
    DrillCycle("G83", "Q" + CoordText(CurrentEntry().step));
}

void GcodeDR() {
    MORV_TRACE("GcodeDR");
    DrillCycle("G73", "Q" + CoordText(CurrentEntry().step));
}

void GcodePP() {
    MORV_TRACE("GcodePP");
    const MQEntry& e = CurrentEntry();
    RequireWorkChain(e);
    const Approach pa(e);
    for (const ChainElement& el : WorkChain) {
        if (!IsPosition(el)) continue;
        if (pa.on) pa.Write(el.p2);
        else GcodeLine("G00 " + XY(el.p2.x, el.p2.y));
        GcodeLine("M01");
    }
}

}  // namespace morv
