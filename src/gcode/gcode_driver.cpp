#include "gcode/gcode_driver.h"

#include <cmath>
#include <string>

#include "core/globals.h"
#include "core/tracer.h"
#include "gcode/gcode_blocks.h"
#include "gcode/gcode_format.h"
#include "gcode/gcode_writers.h"
#include "toolpath/pending_services.h"
#include "groups/group_flatten.h"
#include "toolpath/leads.h"

namespace morv {

namespace {

// The queue list's name of an operation type, without its padding.
std::string OpName(int op) {
    std::string name = OpListText(op);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name.empty() ? OpButtonCaption(op) : name;
}

bool IsProfile(int op) { return op == opOffsetOut || op == opOffsetIn; }
bool IsDrill(int op) { return op >= opDrillStd && op <= opDrillRapidPk; }

// Cgrp from the entry's slot, WorkChain flattened from it.
void SlotChain(const MQEntry& e) {
    Cgrp = ShapeSlots[static_cast<std::size_t>(e.pshape)].grp;
    ChainfromGroup();
}

// Tool block, entry start, the cut, foot and entry end of a plain entry.
template <class Writer>
void PlainEntry(Writer cut) {
    GcodeTC("Z");
    GcodeHS(0);
    cut();
    GcodeFoot("Z");
    GcodeHE(0);
}

void WriteEntry(MQEntry& e) {
    switch (e.selop) {
    case opOffsetOut:
    case opOffsetIn: {
        SlotChain(e);
        Gs.CompSide = CondReverseChain(e.selop, ShapeSlots[static_cast<std::size_t>(e.pshape)].hand,
                                       e.milltype);
        double D = Gs.UnitScale * e.tooldia + 2 * e.stockleave;
        Addlilo(WorkChain, Gs.CompSide, D, e.liloseg, e.lilopos);
        PlainEntry(GcodeOff);
        break;
    }
    case opDrillStd: SlotChain(e); PlainEntry(GcodeDS); break;
    case opDrillDwell: SlotChain(e); PlainEntry(GcodeDD); break;
    case opDrillPeck: SlotChain(e); PlainEntry(GcodeDP); break;
    case opDrillRapidPk: SlotChain(e); PlainEntry(GcodeDR); break;
    case opPosPause:
        SlotChain(e);
        GcodeLine(" ");
        GcodeHS(0);
        GcodePP();
        GcodeHE(0);
        break;
    case opContour:
    case op4thAxis:
    case opCenterLineA:
    case opThreadMill:
    case opGearCut:
        Fail(err::InvalidArgument, Cat("G-code for \"", OpName(e.selop), "\" entries cannot be written yet"));
    default:
        break;  // no G-code for the other types
    }
}

}  // namespace

std::string EntryProblem(int index) {
    if (index < 0 || index >= kQueueSize) return Cat("There is no queue entry ", std::to_string(index));
    const MQEntry& e = MQ[static_cast<std::size_t>(index)];
    const int op = e.selop;
    if (!OpWritesGcode(op)) return "";
    const bool usesSlot = IsProfile(op) || IsDrill(op) || op == opPosPause || op == opContour ||
                          op == op4thAxis || op == opCenterLineA;
    if (usesSlot && (e.pshape < 0 || e.pshape >= kSlotCount)) {
        return Cat("Shape slot ", std::to_string(e.pshape), " does not exist");
    }
    for (double v : {e.tooldia, e.ztop, e.depth, e.step, e.retract, e.time, e.stockleave, e.liloseg, e.speed,
                     e.feed, e.Plunge, e.PAangle, e.PAdist, e.PAfeed}) {
        if (!std::isfinite(v)) return "The entry holds a value that is not a finite number";
    }
    if (IsProfile(op)) {
        if (!(e.feed > 0)) return "Feed rate must be greater than zero";
        if (!(e.Plunge > 0)) return "Plunge rate must be greater than zero";
        if (!(e.tooldia > 0)) return "Tool diameter must be greater then 0";
        if (e.stockleave < 0) return "Stock to leave must be equal to or greater than zero";
        try {
            PassLevels(e.ztop, e.depth, e.step);
        } catch (const MorvError& err) {
            return err.Description();
        }
    }
    if (IsDrill(op)) {
        if (!(e.feed > 0)) return "Feed rate must be greater than zero";
        if (e.retract == 0 || !std::isfinite(e.retract)) return "Retract height must be greater than 0";
        if ((op == opDrillPeck || op == opDrillRapidPk) && e.step == 0) return "Peck must not be zero";
    }
    if ((IsDrill(op) || op == opPosPause) && e.PAenable) {
        if (!(e.PAdist > 0)) return "Enter the precision approach distance > 0";
        if (!(e.PAfeed > 0)) return "Enter the precision approach feed > 0";
    }
    return "";
}

GcodeResult Generate_GCode(const ISettingsStore& settings) {
    MORV_TRACE("Generate_GCode");
    GcodeResult result;
    try {
        GcodeBegin(settings);
        GcodeHead();
        for (int i = 0; i < kQueueSize; ++i) {
            MQEntry& e = MQ[static_cast<std::size_t>(i)];
            if (!e.selected) continue;
            result.entry = i;
            Gs.MQIndex = i;
            std::string problem = EntryProblem(i);
            if (!problem.empty()) Fail(err::InvalidArgument, problem);
            WorkChain.clear();
            Gs.UnitScale = 1;
            if (Gs.Metric && !e.tmetric) Gs.UnitScale = 25.4;
            if (!Gs.Metric && e.tmetric) Gs.UnitScale = 0.039370079;
            WriteEntry(e);
        }
        result.entry = -1;
        GcodeEnd();
        GcodeText = GcodeBuilder.StringData();
    } catch (const std::exception& ex) {
        const auto* known = dynamic_cast<const MorvError*>(&ex);
        const MorvError failure = known ? *known : MorvError(err::InvalidArgument, ex.what());
        GcodeText.clear();
        GcodeBuilder.Clear();
        result.ok = false;
        result.message = failure.Description();
        if (result.entry >= 0) {
            const MQEntry& e = MQ[static_cast<std::size_t>(result.entry)];
            result.message =
                Cat("Queue entry ", std::to_string(result.entry), " (", OpName(e.selop), "): ", result.message);
        }
        result.error = failure;
    }
    Gs.Settings = nullptr;
    return result;
}

}  // namespace morv
