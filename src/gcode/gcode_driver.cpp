#include "gcode/gcode_driver.h"

#include <array>
#include <cmath>
#include <optional>
#include <utility>
#include <string>

#include "core/chain_functions.h"
#include "core/editing_choices.h"
#include "core/globals.h"
#include "core/math_functions.h"
#include "core/numtext.h"
#include "core/queue_list.h"
#include "core/settings.h"
#include "core/tool_numbers.h"
#include "core/tracer.h"
#include "gcode/contour_planner.h"
#include "gcode/entry_shape.h"
#include "gcode/gcode_blocks.h"
#include "gcode/gcode_depth_cut.h"
#include "gcode/gcode_format.h"
#include "gcode/gcode_gear.h"
#include "gcode/gcode_limits.h"
#include "gcode/gcode_thread.h"
#include "gcode/gcode_writers.h"
#include "gcode/lead_grid.h"
#include "gcode/program_measure.h"
#include "groups/group_flatten.h"
#include "platform/settings_store.h"
#include "toolpath/leads.h"
#include "toolpath/tool_fit.h"
#include "toolpath/value_rules.h"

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

// The drilling cycles rapid down to the retract plane between holes: it
// must lie above the material.
std::string RetractAboveTop(const MQEntry& e) {
    if (RoundHalfEven(std::fabs(e.retract), 4) > RoundHalfEven(e.ztop, 4)) return "";
    return Cat("The retract height (", NumText(std::fabs(e.retract)), ") must be above the top of the work (",
               NumText(e.ztop), ")");
}

const ShapeSlot& SlotOf(const MQEntry& e, const SlotTable& slots) {
    return slots[static_cast<std::size_t>(e.pshape)];
}

// Cgrp from the entry's slot, WorkChain flattened from it (outside any mode
// of the drawing editor: its colours are the editor's, not the program's).
void SlotChain(const MQEntry& e, const SlotTable& slots) {
    Cgrp = SlotOf(e, slots).grp;
    ChainfromGroup(e.pshape, dmNone);
}

// Transforms WorkChain by x' = a x + c y, y' = b x + d y.
void Matrix(double a, double b, double c, double d) { ChainMatrix(WorkChain, a, b, c, d, 0, 0); }
void Rotate(double degrees) {
    const double r = DtR(degrees);
    Matrix(std::cos(r), std::sin(r), -std::sin(r), std::cos(r));
}
void MirrorX() { Matrix(-1, 0, 0, 1); }
void MirrorY() { Matrix(1, 0, 0, -1); }

// The largest tool, below the entry's own, that the entry takes: one that
// follows the slot's closed chain on the entry's side and gets its leads on
// `chain` (WorkChain before its leads, the compensation on `compSide`) as
// the writer gives them. Named down to the last decimal the tool table
// takes in the program's unit, each diameter tried as named, so that the
// tool named is itself taken: "the largest tool that <takes> is 2.999 mm",
// or that none of the least size is.
class LargestTool {
public:
    LargestTool(const EntryWriter& writer, const IFitOffset& offset, int compSide, const ElementList& chain)
        : writer_(writer), offset_(offset), compSide_(compSide), chain_(chain) {}

    int Decimals() const { return writer_.Program().State().Metric ? 3 : 4; }
    const char* Unit() const { return writer_.Program().State().Metric ? " mm" : " in"; }

    double Below(double dia) const {
        if (Cgrp.empty()) return 0;
        const MQEntry& e = writer_.Entry();
        const int decimals = Decimals();
        const bool inside = e.selop == opOffsetIn;
        // The fit at the radius the controller is given, and the leads.
        const auto takes = [&](double d) {
            const double tried = RoundHalfEven(d, decimals);
            const double written = CompRadiusAsWritten(tried / 2 + e.stockleave);
            if (written != tried / 2 + e.stockleave) {
                const ToolFit fit = CheckToolFollows(Cgrp.front(), inside, written, offset_);
                if (!fit.fits || !fit.unchecked.empty()) return false;
            }
            ElementList trial = chain_;
            return Addlilo(trial, compSide_, tried + 2 * e.stockleave, e.liloseg, e.lilopos, e.lilocompstrat).fits;
        };
        return RoundHalfEven(LargestToolThatFits(Cgrp.front(), inside, e.stockleave, dia, std::pow(10.0, -decimals),
                                                 offset_, takes),
                             decimals);
    }

    std::string Text(double largest, const char* takes) const {
        if (largest > 0) return Cat("the largest tool that ", takes, " is ", NumText(largest), Unit());
        return Cat("no tool of ", NumText(std::pow(10.0, -Decimals())), Unit(), " or more ", takes);
    }

private:
    const EntryWriter& writer_;
    const IFitOffset& offset_;
    const int compSide_;
    const ElementList& chain_;
};

// Fails, naming the place and the largest tool that fits, when the tool of
// a profile entry (its radius and the stock to leave) cannot follow the
// slot's closed chain on the entry's side, and, with the reason, when that
// cannot be checked: the controller would be given a path it may gouge.
void CheckToolFits(const EntryWriter& writer, const LargestTool& largestTool, const IFitOffset& offset) {
    const MQEntry& e = writer.Entry();
    if (Cgrp.empty()) return;
    const GroupChain& chain = Cgrp.front();
    const bool inside = e.selop == opOffsetIn;
    const double dia = writer.UnitScale() * e.tooldia;
    // At the radius the program gives the controller.
    const ToolFit fit = CheckToolFollows(chain, inside, CompRadiusAsWritten(dia / 2 + e.stockleave), offset);
    const char* unit = largestTool.Unit();
    const auto toolText = [&](int decimals) {
        std::string text = Cat("tool (diameter ", NumText(RoundHalfEven(dia, decimals)), unit);
        if (e.stockleave > 0)
            text += Cat(", with a stock to leave of ", NumText(RoundHalfEven(e.stockleave, 4)), unit);
        return text + ")";
    };
    if (!fit.unchecked.empty()) {
        Fail(err::InvalidArgument, Cat("Whether the ", toolText(4), " can follow the shape could not be checked (",
                                       fit.unchecked, "): choose another tool or mend the shape"));
    }
    if (fit.fits) return;
    const double largest = largestTool.Below(dia);
    // The tool named to as many decimals as tell it from the largest that
    // fits (a 2 mm tool, .07874 in, is not ".0787" beside ".0787").
    int shown = 4;
    while (shown < 8 && RoundHalfEven(dia, shown) <= largest && RoundHalfEven(dia, shown) != dia) ++shown;
    const std::string tool = "The " + toolText(shown);
    const std::string fits = largestTool.Text(largest, fit.wholeShape ? "fits inside it" : "fits");
    if (fit.wholeShape) Fail(err::InvalidArgument, Cat(tool, " is larger than the whole shape: ", fits));
    Fail(err::InvalidArgument, Cat(tool, " cannot follow the shape near X", NumText(RoundHalfEven(fit.where.x, 4)),
                                   " Y", NumText(RoundHalfEven(fit.where.y, 4)), ": ", fits));
}

// Tool block, entry start, the cut, foot and entry end of a plain entry.
template <class Cut>
void PlainEntry(EntryWriter& writer, Cut cut) {
    writer.WriteToolChange("Z");
    writer.WriteEntryStart(ekPlain);
    cut();
    writer.WriteFoot("Z");
    writer.WriteEntryEnd(ekPlain);
}

// Writes the entry, its chains prepared in WorkChain or Cgrp from its slot;
// returns a warning for the user, or "".
std::string WriteEntry(EntryWriter& writer, const SlotTable& slots, const ISettingsStore& settings,
                       const IFitOffset& fitOffset) {
    const MQEntry& e = writer.Entry();
    switch (e.selop) {
    case opOffsetOut:
    case opOffsetIn: {
        SlotChain(e, slots);
        for (GroupChain& c : Cgrp) ClearStoredFlags(c.elements);
        const int compSide =
            CondReverseChain(e.selop, SlotOf(e, slots).hand, e.milltype);
        double D = writer.UnitScale() * e.tooldia + 2 * e.stockleave;
        CheckArcs(WorkChain);
        // The controller offsets the tool along the chain: where the tool
        // cannot follow it, it gouges the part or refuses the program.
        const ElementList beforeLeads = WorkChain;
        const LargestTool largestTool(writer, fitOffset, compSide, beforeLeads);
        CheckToolFits(writer, largestTool, fitOffset);
        const LeadResult leads = Addlilo(WorkChain, compSide, D, e.liloseg, e.lilopos, e.lilocompstrat);
        // Without its leads the profile has no place to switch the
        // compensation on: it is not cut at all.
        if (!leads.fits) {
            std::string why = leads.warning;
            if (leads.nowhere) {
                // Sent to a smaller tool: the one that would do.
                if (!why.empty() && why.back() == '.') why.pop_back();
                why += ": " + largestTool.Text(largestTool.Below(writer.UnitScale() * e.tooldia), "gets its leads");
            }
            Fail(err::InvalidArgument, why);
        }
        // The lead arcs as the program writes them: tangent to their moves
        // and meeting the contour as it is written.
        FitLeadsToGrid(WorkChain, compSide);
        PlainEntry(writer, [&] { writer.WriteCompensatedProfile(WorkChain, compSide); });
        return leads.warning;
    }
    case opDrillStd:
    case opDrillDwell:
    case opDrillPeck:
    case opDrillRapidPk: {
        using DrillCut = void (EntryWriter::*)(const ElementList&);
        static constexpr DrillCut kDrilling[] = {&EntryWriter::WriteStandardDrilling, &EntryWriter::WriteDwellDrilling,
                                                 &EntryWriter::WritePeckDrilling, &EntryWriter::WriteRapidPeckDrilling};
        const DrillCut cut = kDrilling[e.selop - opDrillStd];
        SlotChain(e, slots);
        PlainEntry(writer, [&] { (writer.*cut)(WorkChain); });
        break;
    }
    case opPosPause:
        SlotChain(e, slots);
        writer.Program().Line(" ");
        writer.WriteEntryStart(ekPlain);
        writer.WritePositionsWithPause(WorkChain);
        writer.WriteEntryEnd(ekPlain);
        break;
    case op4thAxis: {
        const std::string setup = settings.GetSetting("Options", "4thsetup");
        // A queued wrap that the machine's setup cannot cut is refused, not
        // left out of the program unnoticed.
        if (!IsWrapSetup(setup)) {
            Fail(err::InvalidArgument,
                 Cat("The rotary setup \"", setup == "4" ? "C Vh" : CommentSafe(setup),
                     "\" has no rotary wrap writer: choose another rotary setup in the settings"));
        }
        PrepareRotaryWrap(e, slots, settings);
        const bool horizontal = setup == "5";
        const std::string axis = horizontal ? "X" : "Z";
        writer.WriteToolChange(axis);
        writer.WriteEntryStart(ekRotaryWrap);
        if (horizontal) {
            writer.WriteWrapHorizontal(WorkChain);
        } else if (setup == "0" || setup == "1") {
            writer.WriteWrapAonX(WorkChain);
        } else {
            writer.WriteWrapAonY(WorkChain);
        }
        writer.WriteFoot(axis);
        writer.WriteEntryEnd(ekRotaryWrap);
        break;
    }
    case opCenterLineA:
        SlotChain(e, slots);
        writer.WriteToolChange("Z");
        writer.WriteEntryStart(ekIndexedRotary);
        writer.WriteIndexedRotaryContour(WorkChain);
        writer.WriteFoot("Z");
        writer.WriteEntryEnd(ekIndexedRotary);
        break;
    case opContour: {
        Cgrp = e.GeomSrc ? e.grp : SlotOf(e, slots).grp;
        writer.WriteToolChange("Z");
        writer.WriteEntryStart(ekPlain);
        std::string warning = writer.WriteContour(Cgrp);
        writer.WriteFoot("Z");
        writer.WriteEntryEnd(ekPlain);
        return warning;
    }
    case opThreadMill:
        PlainEntry(writer, [&] { writer.WriteThreadMilling(slots); });
        break;
    case opGearCut: {
        const std::string warning = writer.WriteGearCut();
        writer.WriteEntryEnd(ekIndexedRotary);
        return warning;
    }
    default:
        break;  // no G-code for the other types
    }
    return "";
}

}  // namespace

bool IsWrapSetup(const std::string& setup) {
    return setup == "0" || setup == "1" || setup == "2" || setup == "3" || setup == "5";
}

void PrepareRotaryWrap(const MQEntry& e, const SlotTable& slots, const ISettingsStore& settings) {
    MORV_TRACE("PrepareRotaryWrap");
    SlotChain(e, slots);
    ChainArctoSeg(settings);
    ChainScaleWrap(e.scaleratio2, e.scaleaxisunits, e.milltype);
    const std::string setup = settings.GetSetting("Options", "4thsetup");
    const bool dir = SettingNumber(settings, "Options", "4thdir", 0) != 0;
    // Columns: milltype 0 with 4thdir 0, milltype 0 with 4thdir set,
    // milltype set with 4thdir 0, both set.
    using Step = void (*)();
    static const std::pair<const char*, std::array<Step, 4>> kTable[] = {
        {"0", {[] { Rotate(-90); MirrorX(); }, [] { Rotate(90); }, MirrorX, [] { Rotate(180); }}},
        {"1", {[] { Rotate(-90); }, [] { Rotate(-90); MirrorY(); }, [] {}, MirrorY}},
        {"2", {[] { Rotate(180); }, MirrorY, [] { Rotate(-90); }, [] { Rotate(90); MirrorY(); }}},
        {"3", {MirrorX, [] {}, [] { Rotate(90); MirrorX(); }, [] { Rotate(90); }}},
        {"5", {[] {}, MirrorX, [] { Rotate(90); Rotate(180); }, [] { Rotate(90); MirrorY(); }}},
    };
    const std::size_t column = (e.milltype != 0 ? 2u : 0u) + (dir ? 1u : 0u);
    for (const auto& [name, steps] : kTable) {
        if (setup == name) steps[column]();
    }
}

std::string EntryProblem(const MQEntry& e, const SlotTable& slots, bool metricProgram, bool cutter) {
    const int op = e.selop;
    if (!OpWritesGcode(op)) return "";
    // Whatever wrote the entry, no number but a tool's follows T.
    if (std::string tool = EntryToolNumberProblem(e.toolnr); !tool.empty()) return tool;
    const bool usesSlot = IsProfile(op) || IsDrill(op) || op == opPosPause || op == opContour ||
                          op == op4thAxis || op == opCenterLineA;
    if (usesSlot && (e.pshape < 0 || e.pshape >= kSlotCount)) {
        return Cat("Shape slot ", std::to_string(e.pshape), " does not exist");
    }
    if (std::string shape = EntryShapeProblem(e, slots); !shape.empty()) return shape;
    for (double v : {e.tooldia, e.ztop, e.depth, e.step, e.retract, e.time, e.stockleave, e.liloseg, e.speed,
                     e.feed, e.Plunge, e.PAangle, e.PAdist, e.PAfeed}) {
        if (!std::isfinite(v)) return "The entry holds a value that is not a finite number";
    }
    // The values the operation panel refuses are refused here by the same
    // rules, in the panel's order, whatever wrote the entry.
    const auto first = [](std::initializer_list<std::string> problems) {
        for (const std::string& problem : problems)
            if (!problem.empty()) return problem;
        return std::string();
    };
    const auto passes = [&e] {
        try {
            PassLevels(e.ztop, e.depth, e.step);
        } catch (const MorvError& err) {
            return err.Description();
        }
        return std::string();
    };
    const auto approach = [&e] { return e.PAenable ? ApproachProblem(e.PAangle, e.PAdist, e.PAfeed) : ""; };
    // A cutter's profile is compensated by its kerf and has no spindle.
    const bool spindle = !(cutter && IsProfile(op));
    const std::string tool =
        first({ToolDiameterProblem(e.tooldia), spindle ? SpindleSpeedProblem(e.speed) : std::string()});
    // A cutter cuts a profile in one pass at the top of the work. An entry
    // that goes deeper (one stored with the feed as its depth and the kerf
    // as its step) would be cut in hundreds of passes below the table.
    if (cutter && IsProfile(op) && RoundHalfEven(-std::fabs(e.depth), 4) != RoundHalfEven(e.ztop, 4)) {
        return Cat(
            "A plasma, laser, water-jet or oxy-fuel machine cuts a profile in one pass at the top of the work, "
            "but this entry goes down to ",
            NumText(-std::fabs(e.depth)), " from ", NumText(e.ztop), " in steps of ", NumText(std::fabs(e.step)),
            ": open it on the operation panel, enter its feed and kerf, and update it");
    }
    if (IsProfile(op)) {
        return first({passes(), StockToLeaveProblem(e.stockleave), tool, FeedRateProblem(e.feed),
                      PlungeRateProblem(e.Plunge)});
    }
    if (IsDrill(op)) {
        std::string cycle;
        if (op == opDrillDwell) cycle = DwellProblem(e.time);
        if (op == opDrillPeck || op == opDrillRapidPk) cycle = PeckProblem(e.step);
        // The cycles take the magnitudes of the depth and the retract height.
        return first({FullDepthProblem(e.ztop, e.depth), RetractHeightProblem(std::fabs(e.retract)),
                      RetractAboveTop(e), cycle,
                      approach(), tool, FeedRateProblem(e.feed)});
    }
    if (op == opPosPause) return approach();
    if (op == opContour) return first({ContourEntryProblem(e), tool});
    if (op == op4thAxis) return first({DepthCutProblem(e), AspectRatioProblem(e.scaleratio2), tool});
    if (op == opCenterLineA) return first({DepthCutProblem(e), IndexPositionsProblem(e), tool});
    // The tool's diameter in program units.
    const double toolScale = ToolUnitScale(metricProgram, e.tmetric);
    if (op == opGearCut) return first({GearEntryProblem(e, toolScale), SpindleSpeedProblem(e.speed)});
    if (op == opThreadMill) {
        return first({ThreadEntryProblem(e, slots, metricProgram, toolScale), SpindleSpeedProblem(e.speed)});
    }
    return "";
}

namespace {

// The entry as the queue list shows it: its line's text and where the line
// stands (the list shows no numbers). An entry without a line (the queue
// filled by a test, not the window) by its index and type.
std::string EntryName(const GcodeJob& job, int i) {
    const MQEntry& e = job.queue[static_cast<std::size_t>(i)];
    if (i < static_cast<int>(job.lines.size())) {
        std::string text = job.lines[static_cast<std::size_t>(i)].text;
        const std::size_t first = text.find_first_not_of(' ');
        const std::size_t last = text.find_last_not_of(' ');
        text = first == std::string::npos ? OpName(e.selop) : text.substr(first, last - first + 1);
        return Cat("Queue entry \"", text, "\" (line ", std::to_string(i + 1), " of the list)");
    }
    return Cat("Queue entry ", std::to_string(i), " (", OpName(e.selop), ")");
}

// Checks the entry and writes it into the program; returns its warning for
// the user, or "". Throws MorvError when it is refused.
std::string WriteCheckedEntry(GcodeProgram& program, const MQEntry& e, const SlotTable& slots,
                              const ISettingsStore& settings, const IFitOffset& fitOffset) {
    std::string problem = EntryProblem(e, slots, program.State().Metric, ReadEquipType(settings) == etCutter);
    if (problem.empty() && OpWritesGcode(e.selop)) problem = EntryRangeProblem(e, program);
    if (!problem.empty()) Fail(err::InvalidArgument, problem);
    WorkChain.clear();
    EntryWriter writer(program, e);
    const std::size_t start = program.Text().size();
    std::string warning = WriteEntry(writer, slots, settings, fitOffset);
    // Whatever built it, the entry's program is measured as the controller
    // will run it before any of it is written or shown.
    MeasureSettings measured = MeasureSettingsOf(settings);
    // The unit and the arc centres as the program was started in them.
    measured.metric = program.State().Metric;
    measured.absIJ = program.State().AbsIJ;
    MeasureEntryProgram(program.Text().substr(start), e, slots, measured);
    return warning;
}

}  // namespace

GcodeResult GenerateProgram(const GcodeJob& job, const ISettingsStore& settings, const IFitOffset& fitOffset) {
    MORV_TRACE("Generate_GCode");
    GcodeResult result;
    try {
        StringBuilder text;
        GcodeProgram program(settings, text);
        program.WriteHeader();
        for (int i = 0; i < kQueueSize; ++i) {
            const MQEntry& e = job.queue[static_cast<std::size_t>(i)];
            if (!e.selected) continue;
            result.entry = i;
            const std::string warning = WriteCheckedEntry(program, e, job.shapeSlots, settings, fitOffset);
            if (!warning.empty()) result.warnings.push_back(Cat(EntryName(job, i), ": ", warning));
        }
        result.entry = -1;
        program.WriteEnd();
        result.program = text.StringData();
    } catch (const std::exception& ex) {
        const auto* known = dynamic_cast<const MorvError*>(&ex);
        const MorvError failure = known ? *known : MorvError(err::InvalidArgument, ex.what());
        result.program.clear();
        result.ok = false;
        result.message = failure.Description();
        if (result.entry >= 0) {
            result.message = Cat(EntryName(job, result.entry), ": ", result.message);
            // What an entry's writer refuses is the entry's, for the user to
            // mend; anything else is a failure of the program.
            result.refused = known != nullptr;
        }
        result.error = failure;
    }
    return result;
}

std::string EntryRefusal(const MQEntry& e, const SlotTable& slots, const ISettingsStore& settings,
                         const IFitOffset& fitOffset) {
    MORV_TRACE("EntryRefusal");
    // The writers work on the program's shared chains: they are the trial's
    // scratch and come back as they were.
    struct Keep {
        Group cgrp = Cgrp;
        ElementList work = WorkChain;
        ElementList dchain = DChain;
        ~Keep() {
            Cgrp = std::move(cgrp);
            WorkChain = std::move(work);
            DChain = std::move(dchain);
        }
    } keep;
    StringBuilder scratch;
    std::optional<GcodeProgram> program;
    try {
        program.emplace(settings, scratch);
        program->WriteHeader();
    } catch (const MorvError&) {
        return "";  // the settings' failure, which GenerateProgram reports, not the entry's
    }
    try {
        WriteCheckedEntry(*program, e, slots, settings, fitOffset);
    } catch (const MorvError& err) {
        return err.Description();
    }
    return "";
}

}  // namespace morv
