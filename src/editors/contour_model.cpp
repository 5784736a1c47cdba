/*
 * Turns the contour dialog's boxes, tool and features into a step plan, a message and a previewed
 * group, and at the end into a queue entry. A change calls Touch, which marks the model dirty and,
 * unless a keystroke, a batch or the host holds it back, reaches ProcessCAMCL through Flush. That
 * rebuild runs the checks and then lays offset, pocket and tab results over the chains. The global
 * Cgrp holds what is shown, while savedLocal keeps the locked local shape from which offsets and
 * pockets start afresh.
 */
#include "editors/contour_model.h"

#include <cmath>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "core/globals.h"
#include "core/numtext.h"
#include "core/queue_list.h"
#include "core/settings.h"
#include "core/tracer.h"
#include "editors/contour_groups.h"
#include "editors/contour_tabs.h"
#include "gcode/gcode_driver.h"
#include "gcode/gcode_writers.h"
#include "groups/chain_measures.h"
#include "groups/group_roller.h"
#include "ops/machine_queue.h"
#include "ops/tool_input.h"
#include "ops/units.h"
#include "platform/settings_store.h"
#include "toolpath/offset_engine.h"
#include "toolpath/pocket_order.h"
#include "toolpath/op_checks.h"
#include "toolpath/value_rules.h"
#include "view/display_lists.h"
#include "view/navigation.h"
#include "view/view_state.h"

namespace morv {

namespace {

constexpr int kLeft = 1, kRight = 2;
constexpr int kShift = 1, kCtrl = 2;

// A box's number: the leading number, "." or "," as the decimal separator.
double N(const std::string& text) { return PanelNumber(text); }

std::size_t At(int i) { return static_cast<std::size_t>(i); }

ShapeSlot& PathSlot(int slot) {
    // ShapeSlots is indexed through here, so a slot outside 0 to kUserSlotCount - 1 throws instead
    // of reading past the array.
    if (slot < 0 || slot >= kUserSlotCount)
        Fail(err::SubscriptOutOfRange, "No shape slot is chosen for the operation.");
    return ShapeSlots[At(slot)];
}

// Lengths, bounds, closure, kind and hand of a chain the offset engine made.
void MeasureResult(GroupChain& c) {
    // The chain must have at least one element, as front() and back() are read below.
    double len = 0;
    // The bounds start inside out, so that the first point sets all four of them.
    c.minx = c.miny = 1e300;
    c.maxx = c.maxy = -1e300;
    for (ChainElement& e : c.elements) {
        len += ElementLength(e);
        for (const Point3* p : {&e.p1, &e.p2}) {
            c.minx = std::min(c.minx, p->x);
            c.maxx = std::max(c.maxx, p->x);
            c.miny = std::min(c.miny, p->y);
            c.maxy = std::max(c.maxy, p->y);
        }
    }
    c.chainlen = len;
    // The order matters: closed is read from the kind, and the hand is worked out only for a
    // closed chain.
    c.kind = ChainKindOf(c.elements);
    c.closed = c.kind == ckClosed || c.kind == ckCircle;
    c.pt1 = c.elements.front().p1;
    c.pt2 = c.elements.back().p2;
    if (c.closed) c.hand = GroupCalcHand(c.elements);
    if (c.cutorder == 0) c.cutorder = 2;
}

bool IsWhole(double v) { return std::floor(v) == v; }

}  // namespace

int ContourToolNumber(const std::string& toolText) {
    // The number runs up to the blanks that separate it from the description.
    const std::string number = toolText.substr(0, toolText.find(' '));
    // Without a blank, find gives npos and substr keeps the whole text, so "0" reads 0 just as "12
    // Drill" reads 12.
    return ToInt16(Val(number, false));
}

ContourModel::ContourModel(const ISettingsStore& settings, const ToolLibrary& lib, MachineQueue& queue,
                           IContourHost& host, const EditingChoices& choices)
    : tool(*this, settings, lib, [this] { Touch(); }),
      settings_(settings),
      queue_(queue),
      host_(host),
      choices_(choices) {}

// ---- refreshing ------------------------------------------------------------

void ContourModel::Touch() {
    // While a box is being typed in, the change is only noted in typed_, for Commit to pick up.
    // Otherwise dirty_ is set before either of the early returns below, so that a later Flush
    // still finds work to do.
    if (typing_.On()) {
        typed_ = true;
        return;
    }
    dirty_ = true;
    if (steps_.Running()) return;
    if (host_.DeferRefresh()) return;
    Flush();
}

// Puts work off while a box is being typed in and returns true; otherwise returns false, and the
// caller must do the work itself. A second request under the same name replaces the first in its
// place, so ten keystrokes leave one job.
bool ContourModel::Later(const char* what, std::function<void()> f) {
    if (!typing_.On()) return false;
    typed_ = true;
    for (auto& [name, due] : due_)
        if (std::string_view(name) == what) {
            due = std::move(f);
            return true;
        }
    due_.emplace_back(what, std::move(f));
    return true;
}

void ContourModel::RunDue() {
    if (typing_.On() || due_.empty()) return;
    // The list is emptied before its jobs run, so a job that leads back here finds nothing due
    // instead of running twice or changing the list being walked.
    auto due = std::move(due_);
    due_.clear();
    // Batched, so that the jobs' changes end in one refresh together.
    Batch([&] {
        for (auto& [name, f] : due) f();
    });
}

void ContourModel::Flush() {
    // A refresh asked for by a handler takes what was typed with it.
    if (typing_.On() || !dirty_) return;
    // Due work comes before the rebuild, which reads its results: tabs for a new diameter must be
    // placed before they are previewed.
    RunDue();
    if (!dirty_) return;  // refreshed at the end of what was due
    dirty_ = typed_ = false;
    ProcessCAMCL();
}

void ContourModel::Commit() {
    if (typing_.On() || (!typed_ && due_.empty())) return;
    // Typing sets only typed_, and Flush returns at once unless dirty_ is set.
    dirty_ = true;
    Flush();
}

void ContourModel::PlotSlot() {
    const int slot = choices_.pathShape;
    // A slot out of range draws nothing here, where PathSlot would throw; the range is also its
    // own, kSlotCount instead of kUserSlotCount.
    if (slot < 0 || slot >= kSlotCount) return;
    host_.Draw([&](IGlSink& gl) { PlotGroup(gl, preview, slot); });
}

// ---- opening and closing ---------------------------------------------------

void ContourModel::Load(const ViewState& mainView) {
    MORV_TRACE("Form_Load");
    // Looked up first, so that with no slot chosen it throws before the preview or the boxes
    // change.
    ShapeSlot& slot = PathSlot(choices_.pathShape);
    preview.TakeSwitches(mainView);
    preview.autoScale = true;
    Batch([&] {
        tool.FillToolList(opContour);
        // The tool is chosen before the slot's texts are written: a diameter kept in the slot then
        // replaces the tool's, and the tool's unit is known for the scale below.
        tool.ChooseTool(tool.items.front());
        if (!slot.zdepth.empty()) SetOperationValue(0, slot.zdepth);
        if (!slot.zstep.empty()) SetOperationValue(1, slot.zstep);
        // (The slot's diameter is in the program's units, the box in the
        // tool's: a metric tool 0 in an inch program gets its millimetres.)
        if (!slot.tdia.empty()) {
            const double scale = ToolUnitScale(SettingFlag(settings_, "Options", "Metric"), tool.st.unit == "mm");
            const std::optional<double> dia = ParseNumber(slot.tdia);
            // The scale leads from the tool's unit to the program's, so the way back divides: 0.25
            // in an inch program with a metric tool 0 gives 0.25 / (1/25.4) = 6.35. With a scale
            // of 1, or text that is no number, the slot's text goes over as it stands.
            SetToolDiameter(scale == 1 || !dia ? slot.tdia : NumText(RoundHalfEven(*dia / scale, 6)));
        }
        SetOperationValue(2, "0");
        // The dialog works on a copy; the slot keeps its whole group, which SetGeometrySource and
        // ReloadGeometry fetch again.
        Cgrp = slot.grp;
        slot.display = true;
        PlotSlot();
    });
}

void ContourModel::Unload() {
    MORV_TRACE("Form_Unload");
    preview.marquee.active = false;
}

// ---- passes and the step plan ----------------------------------------------

void ContourModel::SetOperationValue(int i, const std::string& text) {
    MORV_TRACE("txtopinput_Change");
    st.opinput.at(At(i)) = text;
    // The plan follows each keystroke at once; only the checks and the preview wait for Touch to
    // let them through.
    BuildStepPlan();
    Touch();
}

void ContourModel::BuildStepPlan() {
    st.narration = {"", ""};
    // Cleared before the early returns, so that input the plan cannot use leaves it at zero, which
    // checkinput1 and FeatureChecks look for.
    st.CLnsteps = st.CLstepsize = st.CLfinalstep = 0;
    const double d = N(st.opinput[0]);
    const double s = N(st.opinput[1]);
    if (d <= 0 || s <= 0) return;
    // A depth of 1 with a step of 0.3 gives n = 3 full steps and r = 0.1 left over, so m = 4
    // passes. Rounding r to four places keeps a floating-point residue from counting as one more
    // pass.
    const double n = std::floor(d / s);
    const double r = RoundHalfEven(d - s * n, 4);
    const double m = r > 0 ? n + 1 : n;
    switch (st.stepType) {
        case 0:
            st.CLnsteps = n;
            st.CLstepsize = s;
            st.CLfinalstep = r;
            st.narration[0] = BoxNumberText(n) + " steps of " + BoxNumberText(s);
            if (r > 0) st.narration[1] = "Final step of " + BoxNumberText(r);
            break;
        case 1:
            // A depth too small for one pass leaves the plan empty; the step
            // check reports it.
            if (m < 1) return;
            st.CLnsteps = m;
            // The step entered is the largest allowed, so the number of passes goes up and the
            // step comes down: depth 1 with 0.3 gives 4 passes of 0.25.
            st.CLstepsize = RoundHalfEven(d / m, 4);
            st.narration[0] = BoxNumberText(m) + " equal steps of " + BoxNumberText(st.CLstepsize);
            break;
        default:
            // The step box holds the number of passes: a whole number.
            if (!IsWhole(s)) return;
            st.CLnsteps = s;
            // Depth 1 with 4 in the box gives 4 passes of 0.25.
            st.CLstepsize = RoundHalfEven(d / s, 4);
            st.narration[0] = BoxNumberText(s) + " equal steps of " + BoxNumberText(st.CLstepsize);
            break;
    }
}

void ContourModel::SetStepType(int index) {
    MORV_TRACE("optStepType_Click");
    st.stepType = index;
    // The old text is dropped because its meaning changes with the type: a length for types 0 and
    // 1, a number of passes for type 2. The call also builds the plan again and touches the model.
    SetOperationValue(1, "");
}

void ContourModel::SetSequence(int index) {
    MORV_TRACE("optSequence_Click");
    st.sequence = index;
    st.bidirectionEnabled = index == 1;
    // Bidirection goes with sequence 1 only; clearing it here keeps a choice the user can no
    // longer change out of the queue entry.
    if (!st.bidirectionEnabled) st.bidirection = false;
}

// ---- checks ----------------------------------------------------------------

std::string ContourModel::checkinput0() const {
    const std::string& box = st.opinput[0];
    if (box.empty()) return "Enter a depth to cut the shape";
    // A depth of 0 passes, and checkinput1 then does not insist on a step above zero.
    if (N(box) < 0) return "Enter a depth as a positive number representing depth below material top";
    return "";
}

std::string ContourModel::checkinput1() const {
    const std::string& box = st.opinput[1];
    if (box.empty()) return "Enter a step value for the max depth of each pass";
    const double d = N(st.opinput[0]);
    const double s = N(box);
    if (s <= 0 && d != 0) return "Step must be greater than zero representing Z movement per pass";
    if (st.stepType == 2 && s != 0 && (!IsWhole(s) || s < 1))
        return "Nr. of steps must be a whole number of 1 or more";
    // Both numbers are above zero and yet the plan is empty: a depth of 0.00004 with a step of 0.1
    // gives no full step and a remainder that rounds to 0 at four places.
    if (d > 0 && s > 0 && st.CLnsteps == 0 && st.CLfinalstep == 0)
        return "Full depth is too small to cut: enter at least 0.0001";
    return "";
}

std::string ContourModel::checkinput2() const {
    const std::string& box = st.opinput[2];
    if (box.empty()) return "Enter a Z height for the top the material. Normally this is zero.";
    // A top exactly at SafeZ is refused as well.
    if (SettingNumber(settings_, "Constraint", "SafeZ") <= N(box))
        return "Top of material must be lower than configured Safe Z height in constraints.";
    return "";
}

std::string ContourModel::checkDia() {
    MORV_TRACE("checkDia");
    const std::string& box = tool.st.diameter;
    // Emptiness is tested before the value, so that an empty box gets a request for input and not
    // a message about a number. The speed, feed and plunge checks do the same.
    if (box.empty()) return "Select a tool or enter a diameter for tool 0";
    return ToolDiameterProblem(N(box));
}

std::string ContourModel::checkSpeed() const {
    if (tool.st.speed.empty()) return "Enter a spindle speed";
    return SpindleSpeedProblem(N(tool.st.speed));
}

std::string ContourModel::checkFeed() const {
    if (tool.st.feed.empty()) return "Enter a feed rate for the tool to pass through the material";
    return FeedRateProblem(N(tool.st.feed));
}

std::string ContourModel::checkPlunge() const {
    if (tool.st.plunge.empty()) return "Enter a plunge rate for the tool to plunge into the material";
    return PlungeRateProblem(N(tool.st.plunge));
}

std::string ContourModel::checkRampDist() {
    MORV_TRACE("checkRampDist");
    // The angle text is a result of this check; clearing it first means that a refused distance,
    // or ramping switched off, leaves no old angle showing.
    st.rampAngle.clear();
    if (!st.rampOn) return "";
    if (st.rampDist.empty()) return "Enter a distance that the tool will ramp into the material per step";
    const double d = N(st.rampDist);
    if (d <= 0) return "Ramp distance must be greater than zero";
    // The bound is the text LockSelection stored, the shortest chain's length at two decimals, and
    // not shortChainLen itself.
    if (N(st.maxRampDist) < d) return "Ramp distance cannot exceed the length of the shortest chain";
    if (st.CLnsteps > 0) {
        // The factor turns radians into degrees: a step of 0.1 over a ramp of 1 gives 5.7 deg.
        const double a = std::atan(st.CLstepsize / d) * 57.29577951308238;
        st.rampAngle = "Ramp Angle = " + FixedText(a, 1) + " deg";
    }
    return "";
}

// Finds text that the checks let through because N takes just the leading number: "2x" counts as 2
// there but is refused here. The box is written only when a problem is found.
std::string ContourModel::BoxNumberProblem(ContourBox& box) const {
    struct Box {
        const char* name;
        ContourBox which;
        const std::string* text;
    };
    std::vector<Box> boxes = {{"Full Depth", ContourBox::Depth, &st.opinput[0]},
                              {"Step", ContourBox::Step, &st.opinput[1]},
                              {"Material Top", ContourBox::Top, &st.opinput[2]},
                              {"Diameter", ContourBox::Diameter, &tool.st.diameter},
                              {"Speed", ContourBox::Speed, &tool.st.speed},
                              {"Feed", ContourBox::Feed, &tool.st.feed},
                              {"Plunge", ContourBox::Plunge, &tool.st.plunge}};
    // Boxes of a feature that is off are left out, so text remaining in them cannot block the
    // entry.
    if (st.rampOn) boxes.push_back({"Ramp Distance", ContourBox::RampDistance, &st.rampDist});
    if (st.tabsOn) {
        boxes.push_back({"Nr. of Tabs", ContourBox::TabCount, &st.nrTabs});
        boxes.push_back({"Tab Top Len", ContourBox::TabLength, &st.tabLen});
        boxes.push_back({"Tab Height", ContourBox::TabHeight, &st.tabHeight});
    }
    if (st.offsetOn) boxes.push_back({"Stock allowance", ContourBox::OffsetAllowance, &st.offsetAllow});
    if (st.pocketOn) boxes.push_back({"Stock allowance", ContourBox::PocketAllowance, &st.pocketAllow});
    for (const Box& b : boxes) {
        if (!b.text->empty() && !ParseNumber(*b.text)) {
            box = b.which;
            return std::string(b.name) + " must be a number";
        }
    }
    return "";
}

std::string ContourModel::CheckSequence() {
    MORV_TRACE("CheckSequence");
    // Each check with the box its message is about.
    const std::pair<ContourBox, std::function<std::string()>> checks[] = {
        {ContourBox::Depth, [this] { return checkinput0(); }},
        {ContourBox::Step, [this] { return checkinput1(); }},
        {ContourBox::Top, [this] { return checkinput2(); }},
        {ContourBox::Diameter, [this] { return checkDia(); }},
        {ContourBox::Speed, [this] { return checkSpeed(); }},
        {ContourBox::Feed, [this] { return checkFeed(); }},
        {ContourBox::Plunge, [this] { return checkPlunge(); }},
        {ContourBox::RampDistance, [this] { return checkRampDist(); }},
        {ContourBox::TabCount, [this] { return st.tabsOn ? checkNrTabs() : ""; }},
        {ContourBox::TabLength, [this] { return st.tabsOn ? checkTabLen() : ""; }},
        {ContourBox::TabHeight, [this] { return st.tabsOn ? checkTabHeight() : ""; }},
    };
    st.msgBox = ContourBox::None;
    // The first failure ends the loop, so the order of the table is the order in which the user is
    // led through the boxes. The ramp check tests for itself whether ramping is on, as it also has
    // the angle text to clear.
    for (const auto& [box, check] : checks) {
        if (std::string m = check(); !m.empty()) {
            st.msgBox = box;
            return m;
        }
    }
    // Reached only when the checks above found nothing; the call sets msgBox itself if it finds a
    // box to name.
    return BoxNumberProblem(st.msgBox);
}

// ---- preview ---------------------------------------------------------------

void ContourModel::ProcessCAMCL() {
    MORV_TRACE("ProcessCAMCL");
    // Counts the rebuild; dirty_ is cleared before the work, so a change made during it can mark
    // the model again.
    ++rebuilds_;
    dirty_ = false;
    // The typed values are in it, unless what they set off is still due.
    if (due_.empty()) typed_ = false;
    std::string msg = CheckSequence();
    // Kept aside, because the previews below may add a message while this box belongs to the
    // checks.
    const ContourBox box = st.msgBox;
    // Offset and pocket run only while no message stands, so the engine is not given values the
    // checks refused; either may fill msg itself.
    if (st.offsetOn && msg.empty()) OffsetPreview(st.offSide == 1 ? csIn : csOut, 0, msg);
    if (st.pocketOn && msg.empty()) OffsetPreview(csPocket, 50, msg);
    // The tab group is built on the chains the preview shows.
    if (st.tabsOn) TabPreview(msg);
    st.msgPath = msg;
    // A message of the previews is about no box.
    st.msgBox = msg.empty() ? ContourBox::None : box;
}

void ContourModel::OffsetPreview(int side, int stepOver, std::string& msg) {
    // Starts from the locked shape and not from Cgrp, which may still hold the chains of the last
    // preview; offsetting those would pile result on result.
    Group base = savedLocal;
    // The engine leaves its source chains deselected and selects what it
    // adds: that, not the position in the group, tells the two apart.
    for (GroupChain& c : base) c.selected = false;
    // Nothing half-offset is shown or stored: the local shape comes back and
    // the message refuses the entry.
    const auto refuse = [&](std::string why) {
        Cgrp = savedLocal;
        PlotSlot();
        msg = std::move(why);
    };
    OffsetOutcome out;
    try {
        // A tool too wide for the shape is common while numbers are typed:
        // answered, not thrown.
        out = OffsetInDirection(offsets_, base,
                                {Decimal(ToolDiameter()), static_cast<CompSideCode>(side), Decimal(stepOver), false, true},
                                st.pocketDir);
    } catch (const MorvError& e) {
        return refuse(e.Description());
    }
    if (out.nothingLeft != nullptr) return refuse(out.nothingLeft);
    Cgrp = std::move(out.chains);
    // An empty result without a reason brings the local shape back and leaves the message empty,
    // so the entry is not refused for it.
    if (Cgrp.empty()) {
        Cgrp = savedLocal;
        PlotSlot();
        return;
    }
    const auto jconst = static_cast<int32_t>(SettingNumber(settings_, "Color", "Jconst", 16711680));
    for (GroupChain& c : Cgrp) {
        // The engine's marks are turned round here: a source chain, left deselected, becomes
        // selected, and an added one deselected. The flag must therefore be read before it is
        // written.
        const bool isBase = !c.selected;
        c.selected = isBase;
        for (ChainElement& e : c.elements) {
            // The source chains take the Jconst colour although they are selected, the opposite of
            // CLGrpColorBySelection, so a call of that function on this group would swap the
            // colours.
            e.color = isBase ? jconst : 0;
            if (!isBase) e.selected = false;
        }
        // Only the added chains need measuring; the source chains bring their measures with them
        // from the local shape.
        if (!isBase) MeasureResult(c);
    }
    PlotSlot();
}

// ---- geometry source and chain selection -----------------------------------

void ContourModel::SetGeometrySource(int index) {
    MORV_TRACE("optGeomSrc_Click");
    ShapeSlot& slot = PathSlot(choices_.pathShape);
    st.geomSrc = index == 1 ? 1 : 0;
    if (st.geomSrc == 1) {
        st.reloadShown = st.selectShown = true;
        // Passes, tool and features stay hidden until LockSelection has fixed the local shape they
        // work on.
        st.passesShown = st.toolShown = st.featuresShown = false;
        st.pickOn = st.selectOn = true;
        // The choice starts with the whole shape selected, so the lock is available at once for a
        // group with chains, and the user takes away what is not wanted.
        for (GroupChain& c : Cgrp) c.selected = true;
        CLGrpColorBySelection(settings_);
        st.lockEnabled = CountChains(Cgrp).Selected() > 0;
        st.msgPath = kLocalShapeHint;
        PlotSlot();
        return;
    }
    Batch([&] {
        // The features belong to a local shape: with the slot's whole shape
        // none of them stays on unseen.
        const std::array<bool, 4> on{st.rampOn, st.tabsOn, st.offsetOn, st.pocketOn};
        // geomSrc is already 0 here, so FeatureOff does not put savedLocal back for an offset or a
        // pocket.
        for (int f = 0; f < 4; ++f)
            if (on[At(f)]) FeatureOff(f);
        st.reloadShown = st.selectShown = st.featuresShown = false;
        st.passesShown = st.toolShown = true;
        st.pickOn = st.selectOn = false;
        savedLocal.clear();
        // Comes after the features are off, so that what they left in Cgrp is replaced by the
        // slot's whole group.
        Cgrp = slot.grp;
        PlotSlot();
        Touch();
    });
}

void ContourModel::SelectChains(int index) {
    MORV_TRACE("butCLselect_Click");
    st.msgPath = CLGrpSelect(index, settings_);
    st.lockEnabled = CountChains(Cgrp).Selected() > 0;
    PlotSlot();
}

void ContourModel::LockSelection() {
    MORV_TRACE("butCLlockselection_Click");
    if (CountChains(Cgrp).Selected() == 0) {
        // Nothing to keep: the shape stays as it is.
        st.msgPath = kMakeSelection;
        st.lockEnabled = false;
        return;
    }
    Batch([&] {
        // The dialog selects whole chains: the chains chosen are kept whole.
        std::erase_if(Cgrp, [](const GroupChain& c) { return !c.selected; });
        for (GroupChain& c : Cgrp) {
            c.selected = false;
            for (ChainElement& e : c.elements) e.selected = false;
        }
        // Taken once the unselected chains are gone and before a feature adds its own: this is the
        // shape OffsetPreview starts from and FeatureOff puts back.
        savedLocal = Cgrp;
        const ChainCounters n = CountChains(Cgrp);
        // Ramping takes open and closed chains alike, the other three closed ones only, and a
        // single point rules out all four. Two closed chains and an open one can be ramped but not
        // tabbed, offset or pocketed.
        const bool ramp = n.closed + n.open + n.circles > 0 && n.points == 0;
        const bool closedOnly = n.closed + n.circles > 0 && n.open == 0 && n.points == 0;
        const std::array<bool, 4> available{ramp, closedOnly, closedOnly, closedOnly};
        const std::array<bool, 4> on{st.rampOn, st.tabsOn, st.offsetOn, st.pocketOn};
        // What the local shape holds that a feature cannot cut.
        const std::string points = n.points > 0 ? std::to_string(n.points) + " point(s)" : "";
        const std::string open = n.open > 0 ? std::to_string(n.open) + " open chain(s)" : "";
        const std::string holds = points.empty() ? open : open.empty() ? points : open + " and " + points;
        static const char* const kNeeds[4] = {"Ramping needs chains to cut", "Tabs need closed chains only",
                                              "An offset needs closed chains only", "A pocket needs closed chains only"};
        st.page = -1;
        for (int f = 0; f < 4; ++f) {
            st.featColour[At(f)] = FeatureColour::Blue;
            st.featEnabled[At(f)] = available[At(f)];
            st.featWhy[At(f)] = available[At(f)] ? ""
                                : std::string(kNeeds[f]) + "; the local shape holds " + holds +
                                      (f == cfRamp ? "" : " (close or join them in the drawing editor)");
            if (available[At(f)] && on[At(f)]) FeatureOff(f);
        }
        st.selectShown = false;
        st.passesShown = st.toolShown = st.featuresShown = true;
        st.selectOn = false;
        // Measured after the unselected chains are gone, so that a short chain thrown away does
        // not limit the ramp.
        shortChainLen = CLGRPGetShortChain();
        st.maxRampDist = FixedText(shortChainLen, 2);
        st.msgPath.clear();
        PlotSlot();
        Touch();
    });
}

void ContourModel::ReloadGeometry() {
    MORV_TRACE("butRELOAD_Click");
    st.selectShown = true;
    st.passesShown = st.toolShown = st.featuresShown = false;
    st.pickOn = st.selectOn = true;
    // Brings back the chains an earlier lock threw away; savedLocal keeps the old local shape
    // until the next lock.
    Cgrp = PathSlot(choices_.pathShape).grp;
    for (GroupChain& c : Cgrp) c.selected = true;
    // -1 is no selection command: it leaves the flags as just set, recolours the chains and
    // returns the message for them.
    st.msgPath = CLGrpSelect(-1, settings_);
    st.lockEnabled = CountChains(Cgrp).Selected() > 0;
    PlotSlot();
}

// ---- features --------------------------------------------------------------

std::string ContourModel::LengthUnit() const { return ProgramUnitsOf(settings_).length; }

void ContourModel::ShowFeaturePage(int index) { st.page = index >= cfRamp && index <= cfPocket ? index : -1; }

// Keeps a pocket apart from tabs and offset by enabling or disabling the other side with a reason
// to show. Ramping matches neither test, as it may go with each of them.
void ContourModel::FeatureCrossCheck(int feature, bool on) {
    if (feature == cfTabs || feature == cfOffset) {
        st.featEnabled[cfPocket] = !on;
        st.featWhy[cfPocket] = on ? "A pocket cannot be combined with tabs or an offset: switch them off first" : "";
    }
    if (feature == cfPocket) {
        st.featEnabled[cfTabs] = st.featEnabled[cfOffset] = !on;
        for (int f : {cfTabs, cfOffset})
            st.featWhy[At(f)] = on ? "Tabs and offset cannot be combined with a pocket: switch it off first" : "";
    }
}

bool ContourModel::FeatureChecks(int feature, bool needDepth) {
    static const std::array<std::array<const char*, 2>, 4> kMessages{{
        {"Select or enter a tool diameter before enabling ramping",
         "Enter a step greater than zero before enabling ramping"},
        {"Select or enter a tool diameter before enabling tabs", "Enter full depth and step before enabling tabs"},
        {"Select or enter a tool diameter before enabling offset",
         "Enter full depth and step before enabling offset"},
        {"Select or enter a tool diameter before enabling pocketing",
         "Enter full depth and step before enabling pocketing"},
    }};
    const bool diaOk = N(tool.st.diameter) > 0;
    // The step comes from the plan and not from its box, so a step the plan could not use counts
    // as missing.
    const bool restOk = st.CLstepsize > 0 && (!needDepth || N(st.opinput[0]) > 0);
    if (diaOk && restOk) return true;
    // A missing diameter is reported first; the second message shows only when the diameter is
    // there.
    st.msgPath = kMessages[At(feature)][diaOk ? 1 : 0];
    host_.Flash(false);
    return false;
}

void ContourModel::FeatureOn(int feature) {
    FeatureCrossCheck(feature, true);
    st.featColour[At(feature)] = FeatureColour::Green;
}

void ContourModel::FeatureOff(int feature) {
    FeatureCrossCheck(feature, false);
    st.featColour[At(feature)] = FeatureColour::Blue;
    // Ramp and tabs return from inside the switch; offset and pocket break out of it to the shared
    // end, which takes their result chains out of the group.
    switch (feature) {
        case cfRamp:
            // Ramping adds no chains: the group stays as it is.
            st.rampOn = st.rampEnabled = false;
            st.rampDist.clear();
            Touch();
            return;
        case cfOffset:
            st.offsetOn = st.offsetEnabled = false;
            st.offsetAllow.clear();
            break;
        case cfPocket:
            st.pocketOn = st.pocketEnabled = false;
            st.pocketAllow.clear();
            break;
        case cfTabs: FeatureOffTabs(); return;
        default: return;
    }
    // The result chains leave the group; the tabs stay where they were.
    if (st.geomSrc == 1 && !savedLocal.empty()) Cgrp = savedLocal;
    PlotSlot();
    Touch();
}

void ContourModel::EnableRamp(bool on) {
    MORV_TRACE("chkCLactiveramp_Click");
    if (!on) return FeatureOff(cfRamp);
    if (!FeatureChecks(cfRamp, false)) {
        // The checks have refused and shown their message, so the feature stays off; the offset
        // and the pocket do the same.
        st.rampOn = false;
        return;
    }
    FeatureOn(cfRamp);
    st.rampOn = st.rampEnabled = true;
    double d = RoundHalfEven(8 * ToolDiameter(), 4);
    // The default is eight tool diameters, held to the shortest chain: a 0.25 tool gives 2, but a
    // shortest chain of 1.5 brings it down to 1.5.
    if (d > shortChainLen) d = RoundHalfEven(shortChainLen, 2);
    // This call touches the model, so no Touch follows here as it does for the offset and the
    // pocket.
    SetRampDistance(BoxNumberText(d));
}

void ContourModel::EnableOffset(bool on) {
    MORV_TRACE("chkCLactiveoffset_Click");
    if (!on) return FeatureOff(cfOffset);
    if (!FeatureChecks(cfOffset, true)) {
        st.offsetOn = false;
        return;
    }
    FeatureOn(cfOffset);
    st.offsetOn = st.offsetEnabled = true;
    Touch();
}

void ContourModel::EnablePocket(bool on) {
    MORV_TRACE("chkCLactivepocket_Click");
    if (!on) return FeatureOff(cfPocket);
    if (!FeatureChecks(cfPocket, true)) {
        st.pocketOn = false;
        return;
    }
    FeatureOn(cfPocket);
    st.pocketOn = st.pocketEnabled = true;
    Touch();
}

void ContourModel::SetRampDistance(const std::string& text) {
    st.rampDist = text;
    Touch();
}

void ContourModel::SetOffsetSide(int index) {
    st.offSide = index == 1 ? 1 : 0;
    Touch();
}

void ContourModel::SetPocketDirection(int index) {
    st.pocketDir = index == pdOutToIn ? pdOutToIn : pdInToOut;
    Touch();
}

void ContourModel::SetOffsetAllowance(const std::string& text) {
    st.offsetAllow = text;
    Touch();
}

double ContourModel::ToolDiameter() const {
    // The box is in the tool's unit and the chains are in the program's: a 6.35 mm tool in an inch
    // program gives 0.25.
    return N(tool.st.diameter) * ToolUnitScale(SettingFlag(settings_, "Options", "Metric"), tool.st.unit == "mm");
}

// Sends the panel's own diameter writes through the model, so that they too place the tabs again.
void ContourToolPanel::SetToolDiameter(const std::string& text) { model_.SetToolDiameter(text); }

void ContourModel::SetToolDiameter(const std::string& text) {
    // A new tool diameter places the holding tabs again.
    Batch([&] {
        // The qualified name calls the base version; a plain call would go through
        // ContourToolPanel back to this method without end.
        tool.ToolPanelLogic::SetToolDiameter(text);
        // keepTabs_ leaves the tabs where they are. While a diameter is being typed, Later takes
        // the job and the tabs move once, at the commit; when it declines, they move now.
        if (!keepTabs_ && !Later("tabs for the tool", [this] { ResetTabPositions(); })) ResetTabPositions();
    });
}

// ---- view buttons ----------------------------------------------------------

void ContourModel::ToggleView(ContourView which) {
    MORV_TRACE("butCLview_Click");
    switch (which) {
        case ContourView::Axis: preview.axis = !preview.axis; break;
        case ContourView::Grid: preview.grid = !preview.grid; break;
        case ContourView::ChainNrs: preview.chainNr = !preview.chainNr; break;
        case ContourView::SegNrs: preview.segNr = !preview.segNr; break;
        case ContourView::Direction:
            // The arrows are collected with the slot's lists.
            preview.arrows = !preview.arrows;
            PlotSlot();
            break;
    }
}

// ---- preview mouse ---------------------------------------------------------

void ContourModel::PressButton(int button, int shift, double x, double y, IPickSource& picker) {
    MORV_TRACE("PlotCL_MouseDown");
    mouseLeft_ = (button & kLeft) != 0;
    const bool right = (button & kRight) != 0;
    // The right button, or the left with Ctrl, pans, and the left with Shift zooms. Both return
    // before the pick, so that starting a drag does not change the selection.
    if (right || (mouseLeft_ && (shift & kCtrl))) {
        panDrag_ = true;
        lastX_ = x;
        lastY_ = y;
        return;
    }
    if (mouseLeft_ && (shift & kShift)) {
        zoomDrag_ = true;
        lastX_ = x;
        lastY_ = y;
        return;
    }
    if (!mouseLeft_ || !st.pickOn) return;

    const PickHits hits = picker.PickAt(x, y);
    int64_t slot = -1, number = -1;
    uint64_t best = UINT64_MAX;
    for (const HitRecord& r : hits.records) {
        if (r.names.empty()) {
            // A record without names belongs to no chain; at the handle's depth it starts a drag
            // of the rotation centre, and the search goes on.
            if (IsHandleDepth(r.minDepth)) {
                centreDrag_ = true;
                lastX_ = x;
                lastY_ = y;
            }
            continue;
        }
        // The chains lie at depth 0 of the preview: the nearest record wins,
        // whatever its depth reads as.
        if (r.minDepth < best) {
            best = r.minDepth;
            slot = r.names[0];
            // The names are the slot and then the pick number; a record with the slot alone gives
            // -1, which is no hit.
            number = r.names.size() >= 2 ? static_cast<int64_t>(r.names[1]) : -1;
        }
    }
    // A hit list that overflowed counts as a miss, since the nearest record may not be in it; so
    // does a chain of another slot.
    pickHit_ = !hits.overflow && slot == choices_.pathShape && number >= 0;
    if (pickHit_) {
        const auto pick = static_cast<int32_t>(number);
        // The same click toggles a chain while chains are being selected, and afterwards reverses
        // it, but only with the direction arrows showing.
        if (st.selectOn) {
            CLGrpSelectit(pick, settings_);
        } else if (preview.arrows && CLGrpReverseChain(pick)) {
            // A reversed chain is the local shape from now on; the preview
            // (tabs, offset) is built again on it.
            if (!st.offsetOn && !st.pocketOn) savedLocal = Cgrp;
            Touch();
        }
        PlotSlot();
    } else {
        // Remembered as the corner of a possible marquee, which MovePointer opens once the pointer
        // has left this point.
        pressX_ = x;
        pressY_ = y;
    }
    if (st.selectOn) {
        const ChainCounters n = CountChains(Cgrp);
        st.msgPath = SelectionMessage(n);
        st.lockEnabled = n.Selected() > 0;
    }
}

void ContourModel::MovePointer(int button, int /*shift*/, double x, double y, double w, double h) {
    mouseLeft_ = (button & kLeft) != 0;
    if (panDrag_) {
        preview.autoScale = false;
        // The pan is the movement since the last event and no running sum: from 100 to 103 gives
        // 15.
        preview.panX = 5 * (x - lastX_);
        preview.panY = 5 * (y - lastY_);
        lastX_ = x;
        lastY_ = y;
    }
    if (zoomDrag_) {
        preview.autoScale = false;
        // Each move changes the scale by 2 percent whatever its length, downward larger and upward
        // smaller; the floor below keeps repeated shrinking from reaching zero.
        if (y > lastY_) preview.scale *= 1.02;
        else if (y < lastY_) preview.scale *= 0.98;
        lastY_ = y;
        if (preview.scale < 0.000001) preview.scale = 0.000001;
    }
    // The window's size divides everything below; pan and zoom do not need it and so come first.
    if (w <= 0 || h <= 0) return;
    auto drawing = [&](double px, double py) {
        // Window rows count downward and drawing heights upward, hence the subtraction from the
        // top. With left -2, right 2 and w 400, px 300 gives -2 + 300 * 4 / 400 = 1.
        return Point3{preview.left + px * (preview.right - preview.left) / w, preview.top - py * (preview.top - preview.bottom) / h,
                      0};
    };
    if (centreDrag_) {
        preview.rotCenter.x += (x - lastX_) * (preview.right - preview.left) / w;
        preview.rotCenter.y -= (y - lastY_) * (preview.top - preview.bottom) / h;
        lastX_ = x;
        lastY_ = y;
    }
    // Opens only after a press that hit no chain, in selection mode, and once the pointer has
    // really moved, so a plain click toggles nothing by rectangle.
    if (!pickHit_ && mouseLeft_ && st.selectOn && !panDrag_ && !zoomDrag_ && !preview.marquee.active &&
        (x != pressX_ || y != pressY_)) {
        preview.marquee.active = true;
        preview.marquee.start = drawing(pressX_, pressY_);
    }
    if (preview.marquee.active) preview.marquee.end = drawing(x, y);
}

void ContourModel::ReleaseButton(int button, int /*shift*/, double /*x*/, double /*y*/) {
    MORV_TRACE("PlotCL_MouseUp");
    if ((button & (kLeft | kRight)) == 0) return;
    // Releasing either button ends all three drags, which share the same last position.
    panDrag_ = zoomDrag_ = centreDrag_ = false;
    if (preview.marquee.active) {
        preview.marquee.active = false;
        st.msgPath = CLGrpMarqueeToggle(preview.marquee.start, preview.marquee.end, settings_);
        st.lockEnabled = CountChains(Cgrp).Selected() > 0;
        PlotSlot();
    }
}

void ContourModel::EnableAutoScale() { preview.autoScale = true; }

// ---- the queue entry -------------------------------------------------------

void ContourModel::SetUpdateMode() {
    st.addOnlyShown = false;
    // The caption is the mode itself: AddToQueue compares it with kUpdateAndClose to choose
    // between replacing and appending.
    st.addCaption = kUpdateAndClose;
}

// The record comes in by value and goes out filled, so an entry being updated keeps the fields
// that are not written here.
MQEntry ContourModel::EntryFrom(MQEntry e) const {
    auto whole = [](double v) { return ToInt16(v); };
    e.pshape = whole(choices_.pathShape);
    // Stored as typed, in the tool's own unit, with tmetric below telling which; the conversion in
    // ToolDiameter is not applied.
    e.tooldia = N(tool.st.diameter);
    e.GeomSrc = st.geomSrc == 1;
    // An entry on the slot's whole shape carries no chains. With a local shape it gets the group
    // as previewed, including the chains an offset or a pocket added.
    e.grp.clear();
    if (e.GeomSrc) {
        // Pick numbers belong to a drawing of the group, not to the entry.
        e.grp = Cgrp;
        for (GroupChain& c : e.grp)
            for (ChainElement& el : c.elements) el.pickid = 0;
    }
    e.selop = opContour;
    e.ztop = N(st.opinput[2]);
    e.depth = N(st.opinput[0]);
    e.step = N(st.opinput[1]);
    e.StepType = whole(st.stepType);
    e.multistrat = st.sequence == 1 ? 1 : 0;
    e.toolnr = whole(ContourToolNumber(tool.st.tool));
    e.ToolDesc = tool.st.description;
    e.tmetric = tool.st.unit == "mm";
    e.speed = N(tool.st.speed);
    e.feed = N(tool.st.feed);
    e.Plunge = N(tool.st.plunge);
    e.Flood = st.flood;
    e.Mist = st.mist;
    e.CLnsteps = st.CLnsteps;
    e.CLstepsize = st.CLstepsize;
    e.CLfinalstep = st.CLfinalstep;
    e.Bidirection = st.bidirection;
    e.CLactiveramp = st.rampOn;
    e.CLrampdist = N(st.rampDist);
    e.CLactivetabs = st.tabsOn;
    e.CLnrtabs = whole(N(st.nrTabs));
    e.CLtablen = N(st.tabLen);
    e.CLtabheight = N(st.tabHeight);
    e.CLtabfeedpct = N(st.tabFeedPct);
    e.CLactiveoffset = st.offsetOn;
    e.CLoffside = whole(st.offSide);
    e.CLoffsetallow = N(st.offsetAllow);
    e.CLactivepocket = st.pocketOn;
    e.CLpocketdir = whole(st.pocketDir);
    e.CLpocketallow = N(st.pocketAllow);
    return e;
}

bool ContourModel::AddToQueue(int index) {
    MORV_TRACE("butAdd2Q_Click");
    // Both run here without waiting for a refresh the host may have deferred, so that message and
    // entry come from the present boxes.
    RunDue();
    ProcessCAMCL();
    if (!st.msgPath.empty()) {
        host_.Flash(false);
        return false;
    }
    const bool update = st.addCaption == kUpdateAndClose;
    const int n = static_cast<int>(MQList.lines.size());
    // MQ and the list lines share one index: an update writes at the highlighted line, and an add
    // writes one past the last.
    const int k = update ? MQList.index : n;
    if (update && (k < 0 || k >= n)) Fail(err::SubscriptOutOfRange, "No queue entry is highlighted to update.");
    // A full queue stops only an add; an update takes no new place.
    if (!update && n >= kQueueSize) {
        queue_.ShowFull();
        return false;
    }
    // Everything is read before anything changes; a new entry starts from a
    // cleared record.
    MQEntry e = EntryFrom(update ? MQ[At(k)] : MQEntry{});
    // What the program would refuse is refused here, where the user can
    // mend it.
    if (std::string refusal = EntryRefusal(e, ShapeSlots, settings_); !refusal.empty()) {
        st.msgPath = refusal;
        host_.Flash(false);
        return false;
    }
    // Made while e is still whole, since both branches below move it away.
    const std::string line = QueueRuleText(e, "");
    if (update) {
        // The tick in the list is the current one; the record copied into e may hold an older
        // state.
        e.selected = MQList.lines[At(k)].checked;
        MQ[At(k)] = std::move(e);
        MQList.lines[At(k)].text = line;
    } else {
        MQList.lines.push_back({line, false});
        MQ[At(k)] = std::move(e);
        // The old ticks go first, so that the new line ends up ticked.
        queue_.UncheckAll();
        queue_.CheckLine(k, true);
    }
    queue_.Changed();
    // Returns to add mode, so that a second press appends an entry instead of overwriting this
    // one.
    st.addOnlyShown = true;
    st.addCaption = kAddAndClose;
    queue_.RebuildKeepMode();
    queue_.SetHighlight(k);
    if (index == 1) {
        host_.Close();
    } else {
        // This notice stands in the field that otherwise refuses an entry, but the next press runs
        // ProcessCAMCL first, which replaces it.
        st.msgPath = kEntryCreated;
        host_.Flash(true);
    }
    return true;
}

}  // namespace morv
