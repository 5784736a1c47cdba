#pragma once
// The preview of the operation being set up, and the message of its checks.
#include <string>

#include "toolpath/leads.h"
#include "toolpath/op_checks.h"

namespace morv {

class IGlSink;
class ISettingsStore;
struct ViewState;

// Colour of the segment a profile's leads start at (blue*65536 + green*256
// + red): RGB(255, 0, 255).
constexpr int32_t kLeadSegmentColor = 255 * 65536 + 0 * 256 + 255;

// Colours the segment the contour of a chain with leads starts at: the
// first cutting element of the contour, and the part of it that a start
// inside it moved to the contour's end (the element with the same pick
// number). Elements carry their place in the chain before the leads were
// added as their pick number; a chain without one changes nothing.
void MarkLeadSegment(ElementList& chain);

// Draws the slot into its display lists (of the view whose state is
// `view`). Mode 1 draws the group of the
// queue entry selected in the panel's queue list; otherwise the slot's
// group, and for a profile (opType 0 or 1) with a tool diameter the
// toolpath the G-code will cut: the chain reversed for the side and milling
// direction, with its lead-in and lead-out, and the segment they start at
// marked (also when they do not fit). A slot without a group draws
// nothing. Throws MorvError for a slot or selected entry that does not
// exist. Returns what became of the leads (nothing to say without them).
LeadResult ShowShape(int slot, int mode, int opType, const OpPanel& panel, const ISettingsStore& settings,
                     IGlSink& gl, ViewState& view);

// ShowShape(slot, 0), then the checks of opType: the first message (or
// "") goes into panel.MsgPath and is returned. When the checks pass but a
// lead does not fit beside the shape, that is the message. leads, when
// given, receives what became of the leads (where they were moved to).
std::string ProcessCAM(int slot, int opType, OpPanel& panel, const ISettingsStore& settings, IGlSink& gl,
                       ViewState& view, LeadResult* leads = nullptr);

}  // namespace morv
