#include "ops/cam_preview.h"

#include <algorithm>
#include <cmath>

#include "core/chain_functions.h"
#include "core/editing_choices.h"
#include "core/globals.h"
#include "core/numtext.h"
#include "core/settings.h"
#include "core/tracer.h"
#include "groups/group_flatten.h"
#include "toolpath/leads.h"
#include "view/display_lists.h"

namespace morv {

void MarkLeadSegment(ElementList& chain) {
    const auto start = std::find_if(chain.begin(), chain.end(), [](const ChainElement& e) {
        return e.cut && e.leadkind == lkContour && e.pickid != 0;
    });
    if (start == chain.end()) return;
    const int32_t id = start->pickid;
    for (ChainElement& e : chain) {
        if (e.leadkind == lkContour && e.pickid == id) e.color = kLeadSegmentColor;
    }
}

LeadResult ShowShape(int slot, int mode, int opType, const OpPanel& panel, const ISettingsStore& settings,
                     IGlSink& gl, ViewState& view) {
    MORV_TRACE("ShowShape");
    if (slot < 0 || slot >= kSlotCount) Fail(err::SubscriptOutOfRange, "Subscript out of range");
    if (mode == 1) {
        if (panel.selectedMQ < 0 || panel.selectedMQ >= kQueueSize) {
            Fail(err::SubscriptOutOfRange, "Subscript out of range");
        }
        Cgrp = MQ[static_cast<std::size_t>(panel.selectedMQ)].grp;
        PlotGroup(gl, view, slot);
        return {};
    }
    const ShapeSlot& s = ShapeSlots[static_cast<std::size_t>(slot)];
    Cgrp = s.grp;
    if (Cgrp.empty()) return {};
    const double d = PanelNumber(panel.tdia);
    if (d != 0 && (opType == opOffsetOut || opType == opOffsetIn)) {
        // The operation is made on the "Path" page: no drawing-editor mode.
        ChainfromGroup(slot, dmNone);
        double f = 1;
        const bool metric = SettingFlag(settings, "Options", "Metric", false);
        if (metric && panel.toolUnit == "in") f = 25.4;
        if (!metric && panel.toolUnit == "mm") f = 0.039370079;
        const int side = CondReverseChain(static_cast<int16_t>(opType), s.hand, panel.climb ? 1 : 0);
        const double D = static_cast<float>(d) * f + 2 * PanelNumber(panel.leave);
        const double pct = std::clamp(PanelNumber(panel.segPct), -1.0, 101.0);
        // Each element keeps its place in the chain as its pick number
        // through the leads' turning and splitting, so that the segment
        // they start at can be found and marked afterwards.
        for (std::size_t i = 0; i < WorkChain.size(); ++i) WorkChain[i].pickid = static_cast<int32_t>(i + 1);
        const ElementList beforeLeads = WorkChain;
        LeadResult leads = Addlilo(WorkChain, side, D, PanelNumber(panel.seg), ToInt16(pct), panel.strategy);
        if (leads.nowhere) {
            // Sent to a smaller tool: the one that would do, in the tool's
            // unit, to the last decimal the tool table takes.
            const bool mm = panel.toolUnit == "mm";
            const int decimals = mm ? 3 : 4;
            const double largest =
                RoundHalfEven(LargestToolWithLeads(beforeLeads, side, f, PanelNumber(panel.leave),
                                                   PanelNumber(panel.seg), ToInt16(pct), panel.strategy, d,
                                                   std::pow(10.0, -decimals)),
                              decimals);
            if (!leads.warning.empty() && leads.warning.back() == '.') leads.warning.pop_back();
            leads.warning += largest > 0 ? ": the largest tool that gets its leads is " + NumText(largest) + " " +
                                               panel.toolUnit
                                         : ": no tool gets its leads";
        }
        MarkLeadSegment(WorkChain);
        PlotChain(gl, view, slot);
        return leads;
    } else if (!(d != 0 && opType == opCenterLineA)) {
        PlotGroup(gl, view, slot);
    }
    return {};
}

std::string ProcessCAM(int slot, int opType, OpPanel& panel, const ISettingsStore& settings, IGlSink& gl,
                       ViewState& view, LeadResult* leadsOut) {
    MORV_TRACE("ProcessCAM");
    const LeadResult leads = ShowShape(slot, 0, opType, panel, settings, gl, view);
    panel.MsgPath = CheckOperation(opType, panel);
    // Once the boxes pass, a lead that does not fit keeps the operation out
    // of the queue: its profile could not be cut.
    if (panel.MsgPath.empty() && !leads.fits) panel.MsgPath = leads.warning;
    if (leadsOut) *leadsOut = leads;
    return panel.MsgPath;
}

}  // namespace morv
