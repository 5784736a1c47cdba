#include "gcode/entry_shape.h"

#include "groups/group_roller.h"
#include "sdl/result_codes.h"

namespace morv {

namespace {

std::string Plural(int n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

std::string EntryShapeProblem(const MQEntry& e, const SlotTable& slots) {
    // A profile cuts its slot's chains whatever its own shape holds (only a
    // contour cuts an entry's own shape).
    const bool profile = e.selop == opOffsetOut || e.selop == opOffsetIn;
    if ((e.GeomSrc && !profile) || e.selop >= opOffset || e.pshape < 0 || e.pshape >= kSlotCount) return "";
    const std::string slotName = "Shape slot " + std::to_string(e.pshape);
    const ShapeSlot& s = slots[static_cast<std::size_t>(e.pshape)];
    if (FailingProgram(s)) return slotName + " does not build: " + ShapeResultMessage(s.result);
    if (!profile) return "";
    // The chains as the writer will see them, classified afresh: a file may
    // carry any kinds.
    int closed = 0, open = 0, points = 0;
    for (const GroupChain& c : s.grp) {
        const int16_t kind = ChainKindOf(c.elements);
        if (kind == ckClosed || kind == ckCircle) ++closed;
        else if (kind == ckPoint) ++points;
        else ++open;
    }
    // An empty slot is reported where the chain is taken.
    if ((closed == 1 && open == 0 && points == 0) || s.grp.empty()) return "";
    return slotName + " must be exactly one closed chain for a profile; it holds " +
           Plural(closed, "closed chain", "closed chains") + ", " + Plural(open, "open chain", "open chains") +
           " and " + Plural(points, "point", "points");
}

}  // namespace morv
