#pragma once
// The fixture of the interpreter checks of profiles: a machine of a
// controller in either unit, and a profile entry built from what a case
// says of it, in millimetres whatever the program's unit.
#include <cstdint>

#include "core/records.h"
#include "gcode_fixture.h"
#include "rs274_geometry.h"
#include "toolpath/leads.h"

namespace morv::test {

// A profile as a case gives it, lengths in millimetres.
struct ProfileSpec {
    ElementList chain;  // closed, counter-clockwise
    bool inside = false;
    double tool = 6;
    double stock = 0;  // stock to leave (the standard controller takes none)
    int strategy = lsEveryPass;
    int milltype = 0;
    int seg = 1;  // where the leads start
    int pct = 0;
    double depth = 3;  // below a material top of 0
    double step = 1.5;
};

class Rs274Fixture : public GcodeTest {
protected:
    // A machine of the controller in millimetres or inches (GcodeTest's
    // Machine), slot 2 holding the case's chain and queue entry 0 its
    // profile: a metric tool, feed 500 and plunge 150 a minute. Returns the
    // entry, for what a case sets beyond what ProfileSpec holds.
    MQEntry& ProfileOn(int controller, bool metric, const ProfileSpec& p) {
        const double k = Machine(controller, metric);
        ShapeSlots[2].grp = {Chain(Scaled(p.chain, k), true)};
        ShapeSlots[2].hand = 0;
        ShapeSlots[2].active = true;
        MQEntry& e = Entry(0, p.inside ? opOffsetIn : opOffsetOut, 2);
        e.tooldia = p.tool;
        e.tmetric = true;  // a metric tool, in an inch program too
        e.feed = 500 * k;
        e.Plunge = 150 * k;
        e.ztop = 0;
        e.depth = p.depth * k;
        e.step = p.step * k;
        e.stockleave = controller == ctGeneric ? 0 : p.stock * k;
        e.lilocompstrat = static_cast<int16_t>(p.strategy);
        e.milltype = static_cast<int16_t>(p.milltype);
        e.liloseg = p.seg;
        e.lilopos = static_cast<int16_t>(p.pct);
        return e;
    }
};

}  // namespace morv::test
