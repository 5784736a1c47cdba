// The drawing editor's commands that move geometry: scale, flips, moves and
// rotation, the origin, offset and pocket, nesting, and handing shapes
// between slots.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <initializer_list>
#include <string>

#include "core/globals.h"
#include "core/math_functions.h"
#include "core/numtext.h"
#include "core/tracer.h"
#include "groups/groups.h"
#include "mainwin/drawing_editor.h"
#include "platform/message_box.h"
#include "sdl/evaluator.h"
#include "toolpath/decimal.h"
#include "toolpath/offset_engine.h"
#include "toolpath/pocket_order.h"
#include "view/view_state.h"

namespace morv {

namespace {

// A number as typed in a box: its leading number, "." as the decimal point.
double Lead(const std::string& text) { return Val(text); }

// The whole copy of a chain moved by (e, f).
void Translate(GroupChain& c, double e, double f) {
    // Ends and centre must shift together, or an arc would lose its shape. Sweep and z do not
    // depend on a shift in x and y.
    for (ChainElement& el : c.elements) {
        el.p1.x += e;
        el.p1.y += f;
        el.p2.x += e;
        el.p2.y += f;
        el.center.x += e;
        el.center.y += f;
    }
}

// The leading blank is part of the result, so "Shape" + SlotNumber(3) reads "Shape 3".
std::string SlotNumber(int i) { return " " + std::to_string(i); }

// A coordinate as a message shows it: at most four decimals.
std::string Coordinate(double v) { return NumText(std::round(v * 1e4) / 1e4 + 0.0); }

}  // namespace

// Makes a refusal point at a chain the user can find. For a start that opens the second chain, "a
// chain" in the message becomes "chain 2 (starting at X 1.5, Y 0)". If no chain begins there, just
// the coordinates are named.
std::string NamingChain(const std::string& message, const Group& group, const Point3& start) {
    std::string where = "starting at X " + Coordinate(start.x) + ", Y " + Coordinate(start.y);
    std::string chain = "a chain " + where;
    for (std::size_t i = 0; i < group.size(); ++i) {
        const ElementList& el = group[i].elements;
        // The comparison is exact, so `start` must carry the same coordinates as the group, not
        // rounded ones. The first chain that matches wins.
        if (!el.empty() && el.front().p1.x == start.x && el.front().p1.y == start.y) {
            chain = "chain " + std::to_string(i + 1) + " (" + where + ")";
            break;
        }
    }
    std::string out = message;
    // The 7 below is the length of "a chain". A message without that phrase gets the chain
    // appended after a colon, so the position is not lost.
    if (const std::size_t at = out.find("a chain"); at != std::string::npos)
        out.replace(at, 7, chain);
    else
        out += ": " + chain;
    return out;
}

// The filter looks at the flags of the elements, whereas GroupMatrix with selOnly goes by the
// flags of the chains. When nothing passes, the limits stay as constructed.
Limits GroupLimits(const Group& group, bool selectedOnly) {
    Limits l;
    for (const GroupChain& c : group)
        for (const ChainElement& e : c.elements)
            if (!selectedOnly || e.selected) AddToLimits(l, e);
    return l;
}

namespace {

// The first value whose limit the text's number lies below, else `wrap`.
std::string NextInCycle(const std::string& text, std::initializer_list<std::pair<double, const char*>> steps,
                        const char* wrap) {
    // Steps must be in ascending order, as the first limit above the number is taken. The
    // comparison is strict, so a value equal to a step moves on to the next one.
    const double v = Val(text);
    for (const auto& [limit, value] : steps)
        if (v < limit) return value;
    return wrap;
}

}  // namespace

std::string NextMoveIncrement(const std::string& text) {
    return NextInCycle(text, {{0.001, "0.001"}, {0.01, "0.01"}, {0.1, "0.1"}, {0.5, "0.5"}, {1, "1"}, {10, "10"}},
                       "0.0001");
}

// From "45" the cycle goes to "90", and from "90" or more it starts again at "0.1".
std::string NextRotationAngle(const std::string& text) {
    return NextInCycle(text, {{1, "1"}, {5, "5"}, {10, "10"}, {45, "45"}, {90, "90"}}, "0.1");
}

ShapeSlot& DrawingEditor::Current() { return ShapeSlots[static_cast<std::size_t>(choices_.slot)]; }

// The rolling comes first because the transforms change element records only and leave that step
// to their caller; the summary and the plot then see the finished group.
void DrawingEditor::ShowGroup() {
    GroupRoller(choices_.slot, choices_.drawingMode);
    UpdateGroupShape(choices_.slot, choices_.drawingMode);
    GroupEditorHost().PlotGroup(choices_.slot);
}

void DrawingEditor::Refuse(const std::string& message) {
    GroupEditorHost().SetStatusText(message);
    window_.FlashStatus();
}

// Looks for chains, not for elements inside them, and reports the count 0 in the usual wording
// when there are none.
bool DrawingEditor::RequireElements() {
    if (!Cgrp.empty()) return true;
    Refuse(ElementCountText(0));
    return false;
}

// Runs the group through one flat chain and back, which a mirrored group needs because its arcs
// run against the lines of their chains. NormalizeChain works on the global WorkChain, while
// ExplodeChain builds Cgrp from the chain of the slot, hence the hand-over between them.
void DrawingEditor::RebuildThroughFlatChain() {
    ChainfromGroup(choices_.slot, choices_.drawingMode);
    NormalizeChain(settings_, progress);
    ShapeSlot& s = Current();
    s.chain = std::move(WorkChain);
    // A moved-from list has no guaranteed content, so the shared work chain is emptied explicitly.
    WorkChain.clear();
    ExplodeChain(choices_.slot, false, false);
    s.chain.clear();
}

// --- scale, flip, move and rotate ---

void DrawingEditor::ScaleOrFlip(int index) {
    MORV_TRACE("butDXFmodscale_Click");
    static constexpr const char* kDesc[4] = {"Scale X and Y", "Flip Horizontal", "Flip Vertical", "Flip Both H&V"};
    static constexpr double kSx[4] = {1, -1, 1, -1};
    static constexpr double kSy[4] = {1, 1, -1, -1};
    if (index < 0 || index > 3) return;
    double sx = kSx[index], sy = kSy[index];
    if (index == 0) {
        // A plain number may use "," as its decimal point; anything else is
        // a formula of the shape language.
        std::optional<double> k = ParseNumber(factorText);
        std::size_t used = 0;
        // `used` tells how far the number reaches. "2 " is a plain number, "2*3" is not, since
        // "*3" follows it. A plain number that ParseNumber still could not read skips the formula
        // step and is refused below.
        Val(factorText, true, &used);
        const bool plainNumber = used > 0 && factorText.find_first_not_of(" \t", used) == std::string::npos;
        if (!k && !plainNumber) {
            std::string f;
            for (char ch : factorText)
                if (ch != ' ' && ch != '\t') f += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            // The formula is passed on in upper case without blanks; its result comes back as text
            // and has to pass ParseNumber again.
            k = ParseNumber(SolveMathString2(f));
        }
        // Zero would collapse the shape to a point and a negative factor would turn it over, so
        // both are refused with unreadable and infinite values.
        if (!k || !std::isfinite(*k) || *k <= 0) {
            Refuse("The scaling factor \"" + factorText + "\" is not a number greater than 0.");
            return;
        }
        // A factor of 1 changes nothing, so the user gets an explanation and no undo entry is
        // made.
        if (*k == 1) {
            if (box_)
                box_->Show("A scaling factor less than 1 will reduce the scale.\n  Example:  0.5 to half the size.\n"
                           "A scaling factor greater than 1 will increase the scale.\n  Example:  2 to double the size.",
                           "Scale Factor", mb::OKOnly | mb::Information);
            return;
        }
        sx = sy = *k;
    }
    if (!RequireElements()) return;
    // One selected chain is enough to limit the command to the selection; with none it takes the
    // whole group.
    const bool sel = GroupNrSelected() >= 1;
    const Limits b = GroupLimits(Cgrp, sel);
    const double cx = (b.minx + b.maxx) / 2, cy = (b.miny + b.maxy) / 2;
    // The largest absolute coordinate stands for the worst case: moving the centre to the origin
    // can at most double it before it is scaled. Checking the product here, before PushUndo, keeps
    // a refused factor out of the history.
    const double reach = std::max({std::abs(b.minx), std::abs(b.maxx), std::abs(b.miny), std::abs(b.maxy)});
    if (!std::isfinite(reach * 2 * std::abs(sx))) {
        Refuse("The scaling factor \"" + factorText + "\" makes the shape too large.");
        return;
    }
    PushUndo(kDesc[index]);
    // Shifts the centre of the box to the origin, scales there and shifts back, so the shape stays
    // in place. With a box from x 10 to 30 and factor 2, x = 30 goes to 10, then 20, then 40, and
    // x = 10 ends at 0.
    GroupMatrix(1, 0, 0, 1, -cx, -cy, sel);
    // Exactly one negative factor mirrors the shape and reverses the turning sense, which needs
    // the arcs' ends exchanged. Two negative factors amount to a half turn, which GroupMatrix
    // handles.
    if ((sx < 0) != (sy < 0))
        GroupMatrixFlip(sx, 0, 0, sy, 0, 0, sel);
    else
        GroupMatrix(sx, 0, 0, sy, 0, 0, sel);
    GroupMatrix(1, 0, 0, 1, cx, cy, sel);
    RebuildThroughFlatChain();
    ShowGroup();
}

void DrawingEditor::Move(int direction) {
    MORV_TRACE("butDXFmove_Click");
    static constexpr const char* kDesc[4] = {"Move up", "Move down", "Move left", "Move right"};
    if (direction < 0 || direction > 3) return;
    if (!RequireElements()) return;
    const double d = Lead(moveIncText);
    if (!std::isfinite(d)) return Refuse("The increment \"" + moveIncText + "\" is not a usable number.");
    // Left and right act on x, up and down on y. An increment of 0.5 with direction 2 gives the
    // shift (-0.5, 0); a negative increment moves the opposite way.
    const double e = direction == 2 ? -d : direction == 3 ? d : 0;
    const double f = direction == 0 ? d : direction == 1 ? -d : 0;
    PushUndo(kDesc[direction]);
    GroupMatrix(1, 0, 0, 1, e, f, GroupNrSelected() >= 1);
    ShowGroup();
}

void DrawingEditor::SetAnchor(int index) {
    MORV_TRACE("butDXFrotpoint_Click");
    if (index < 0 || index > 4) return;
    if (!RequireElements()) return;
    const Limits b = GroupLimits(Cgrp, GroupNrSelected() >= 1);
    // Stores the box the anchor is taken from; the centre case below reads it, so it must be
    // filled before the switch.
    rotBoxMin.x = b.minx;
    rotBoxMin.y = b.miny;
    rotBoxMax.x = b.maxx;
    rotBoxMax.y = b.maxy;
    // The numbers run top left, top right, centre, bottom left, bottom right. Rotate turns about
    // the chosen point until another one is set.
    switch (index) {
        case 0: view_.rotCenter.x = b.minx; view_.rotCenter.y = b.maxy; break;
        case 1: view_.rotCenter.x = b.maxx; view_.rotCenter.y = b.maxy; break;
        case 2: view_.rotCenter = LineMidPoint(rotBoxMin, rotBoxMax); break;
        case 3: view_.rotCenter.x = b.minx; view_.rotCenter.y = b.miny; break;
        default: view_.rotCenter.x = b.maxx; view_.rotCenter.y = b.miny; break;
    }
}

void DrawingEditor::Rotate(bool clockwise) {
    MORV_TRACE("optDXFrotdir_Click");
    if (!RequireElements()) return;
    double angle = Lead(rotAngleText);
    if (!std::isfinite(angle)) return Refuse("The angle \"" + rotAngleText + "\" is not a usable number.");
    PushUndo(clockwise ? "Rotate CW" : "Rotate CCW");
    // The matrix below turns counter-clockwise for a positive angle, so clockwise is the negated
    // angle.
    if (clockwise) angle = -angle;
    const bool sel = GroupNrSelected() >= 1;
    const double r = DtR(angle), x = view_.rotCenter.x, y = view_.rotCenter.y;
    // Same pattern as for scaling: anchor to the origin, turn, and back. For 90 degrees about (1,
    // 0), the point (3, 0) becomes (2, 0), then (0, 2), then (1, 2).
    GroupMatrix(1, 0, 0, 1, -x, -y, sel);
    GroupMatrix(std::cos(r), std::sin(r), -std::sin(r), std::cos(r), 0, 0, sel);
    GroupMatrix(1, 0, 0, 1, x, y, sel);
    ShowGroup();
}

void DrawingEditor::SetArrangeOption(int option) {
    MORV_TRACE("optDXFarange_Click");
    arrangeOptionsShown = true;
    GroupEditorHost().SetStatusText("");
    static constexpr int kModes[4] = {dmMove, dmRotate, dmPullFrom, dmPushTo};
    if (option < 0 || option > 3) return;
    arrangeOption = option;
    // The mode is set before the slot strip is prepared, because PrepareSlotStrip chooses its rule
    // by the drawing mode.
    SetMode(kModes[option]);
    // Pull and push share sub-panel 2, so options 2 and 3 both lead there.
    arrangeSubPanel = std::min(option, 2);
    if (option >= 2) PrepareSlotStrip();
}

// --- origin ---

void DrawingEditor::SetOrigin(int index, int button, bool ctrl) {
    MORV_TRACE("butOrig_MouseDown");
    static constexpr const char* kDesc[5] = {"Set Origin Top Left", "Set Origin Top Right", "Set Origin Center",
                                             "Set Origin Bottom Left", "Set Origin Bottom Right"};
    if (index < 0 || index > 5) return;
    if (Cgrp.empty()) {
        NoElements();
        return;
    }
    Point3 p;
    // Index 5 stands for the custom coordinates, which have no selection variant, so Ctrl with it
    // is not a choice. When nothing is chosen, `p` keeps its initial value and no undo entry is
    // made.
    const bool choose = button == 1 && !(ctrl && index == 5);
    // Counts elements, not chains, because GroupLimits below measures the selected elements and
    // would have nothing to measure otherwise.
    if (choose && ctrl && GroupEleSelected() < 1) {
        Refuse("Nothing is selected: CTRL click applies to the Selection boundary.");
        return;
    }
    if (choose && index < 5) {
        const Limits b = GroupLimits(Cgrp, ctrl);
        PushUndo(kDesc[index]);
        switch (index) {
            case 0: p = {b.minx, b.maxy}; break;
            case 1: p = {b.maxx, b.maxy}; break;
            case 2: p = LineMidPoint({b.minx, b.miny}, {b.maxx, b.maxy}); break;
            case 3: p = {b.minx, b.miny}; break;
            default: p = {b.maxx, b.miny}; break;
        }
    } else if (choose) {
        p = {Lead(originX), Lead(originY)};
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            return Refuse("Enter custom coordinates that are usable numbers.");
        PushUndo("Set Origin Custom Coords");
        // The typed point is about to become the origin, so the boxes go back to 0 to match the
        // new coordinates.
        originX = originY = "0";
    }
    // Shifts the chosen point to (0, 0): with p = (10, 5) an element end at (12, 5) lands on (2,
    // 0). The whole group moves even if the point came from the selection's box.
    GroupMatrix(1, 0, 0, 1, -p.x, -p.y, false);
    GroupSelect(smNone);
    ShowGroup();
}

void DrawingEditor::NoElements() {
    MORV_TRACE("NoElements");
    if (box_) box_->Show("No active elements remain.\nReturning to CAM main screen.", "All Elements Removed",
                         mb::OKOnly | mb::Information);
    // Runs whether or not there is a message box, so the editor restarts without one too.
    Restart();
}

// --- offset and pocket ---

void DrawingEditor::PressSide(int side, bool ctrl, bool alt) {
    if (side < 0 || side > 4) return;
    // Stage options appear for sides up to csIn and only with Ctrl and Alt held together.
    stageOptionsShown = side <= csIn && ctrl && alt;
    // With the options hidden the stage falls back to full, so a partial stage chosen earlier does
    // not stay in force unseen.
    if (!stageOptionsShown) offsetStage = stFull;
    stepoverShown = side == csPocket;
    offsetSide = side;
}

namespace {

// The leading number of a box as an exact decimal (0 when there is none).
Decimal LeadDecimal(const std::string& text) {
    std::size_t used = 0;
    const double v = Val(text, false, &used);
    if (used == 0) return Decimal(0);
    // Keeps the typed digits instead of the double, since a value such as 0.1 has no exact binary
    // form. The double serves as a fallback for a number that Decimal cannot parse.
    std::string digits = text.substr(0, used);
    digits.erase(0, digits.find_first_not_of(" \t"));
    if (std::optional<Decimal> d = Decimal::TryParse(digits)) return *d;
    return Decimal(v);
}

}  // namespace

void DrawingEditor::ApplyOffset(bool keep) {
    MORV_TRACE("butDXFapplyoff_Click");
    if (busy_) {
        Refuse("An offset is running; wait until it is finished.");
        return;
    }
    const Decimal dia = LeadDecimal(offsetDiaText);
    const Decimal step = LeadDecimal(stepoverText);
    // Stored before the checks, so the slot remembers the typed diameter even when the offset is
    // refused.
    Current().tdia = NumText(Val(offsetDiaText, false));
    int selClosed = 0, selOpen = 0, closed = 0, open = 0;
    for (const GroupChain& c : Cgrp) {
        // Sorts each chain into one of four counts, which lets the refusals below say whether the
        // selection or the whole shape lacks a suitable chain.
        if (c.selected) (c.closed ? selClosed : selOpen)++;
        else (c.closed ? closed : open)++;
    }
    const int side = offsetSide;
    const bool sel = GroupNrSelected() >= 1;
    // Relies on the order of the side constants: those up to csPocket need closed chains, the ones
    // after it (left and right) need open ones.
    const bool wantClosed = side <= csPocket;
    if (sel && wantClosed && selClosed == 0) {
        return Refuse(side == csPocket ? "There are no closed chains selected for pocket"
                                       : "There are no closed chains selected for OUT/IN offset");
    }
    if (sel && !wantClosed && selOpen == 0) return Refuse("There are no open chains selected for LEFT/RIGHT offset");
    if (!sel && wantClosed && selClosed + closed == 0) {
        return Refuse(side == csPocket ? "There are no closed chains in shape for pocket"
                                       : "There are no closed chains in shape for OUT/IN offset");
    }
    if (!sel && !wantClosed && selOpen + open == 0) return Refuse("There are no open chains in shape for LEFT/RIGHT offset");
    // Written as a negated comparison so that the 0 LeadDecimal returns for a box without a number
    // is refused along with negative values.
    if (!(dia > Decimal(0))) return Refuse("Enter a tool diameter greater than zero");
    // Only the pocket's passes use the stepover.
    if (side == csPocket && step < Decimal(1)) return Refuse("Enter a stepover percentage >= 1");
    GroupEditorHost().SetStatusText("");
    // A refused offset leaves the project as it was, and its changed mark
    // and the selection.
    const bool changedBefore = ProjectChanged;
    // Taken before PushUndo, because taking the command back goes through PopUndo, which clears
    // the selection.
    const SelectionMarks marks = SelectionOf(Cgrp);
    // Undoes the push and then repairs what PopUndo leaves behind: it marks the project as changed
    // and deselects everything. The second plot is needed because PopUndo drew the group before
    // the selection was back.
    auto takeBack = [&] {
        PopUndo(choices_.slot, choices_.drawingMode);
        ProjectChanged = changedBefore;
        RestoreSelection(Cgrp, marks);
        GroupEditorHost().PlotGroup(choices_.slot);
        UpdateGroupShape(choices_.slot, choices_.drawingMode);
    };
    PushUndo(sel ? "Apply Offset (Selection)" : "Apply Offset");
    // Set for the time the engine works, so a second press that arrives meanwhile is turned away
    // at the top. Both ways out of the try block clear it.
    busy_ = true;
    const char* nothingLeft = nullptr;
    Point3 refusedAt{};
    try {
        OffsetEngine engine({.stage = static_cast<int16_t>(offsetStage), .progress = offsetProgress});
        bool firstPass = true;
        nothingLeft = OffsetGroupInDirection(engine, dia, static_cast<int16_t>(side), firstPass,
                                             side == csPocket ? step : Decimal(50), sel, keep, pocketDirection,
                                             &refusedAt);
    } catch (...) {
        busy_ = false;
        // The engine put the group back; the entry goes with the command.
        takeBack();
        // Passes the original exception on to the caller once group, changed mark and selection
        // are back.
        throw;
    }
    busy_ = false;
    if (nothingLeft) {
        // A chain the tool does not fit is the user's drawing, not a fault:
        // said plainly, naming the chain, the group as it was.
        takeBack();
        // Must follow takeBack: the chain is looked up in the restored group, so its number
        // matches the drawing the user sees.
        Refuse(NamingChain(nothingLeft, Cgrp, refusedAt));
        return;
    }
    // The engine can finish without a refusal and still leave no chain; an empty group is not kept
    // as a result.
    if (Cgrp.empty()) {
        takeBack();
        Refuse("The offset left no elements; the shape is as it was.");
        return;
    }
    // Rolling is reserved for the full offset; a partial stage is shown as the engine left it.
    if (offsetStage == stFull) GroupRoller(choices_.slot, choices_.drawingMode);
    GroupEditorHost().PlotGroup(choices_.slot);
    UpdateGroupShape(choices_.slot, choices_.drawingMode);
}

// --- nesting ---

void DrawingEditor::ResetNest() {
    // One row and one column without gaps: applied as it stands, the nest makes just the original.
    nestRows = nestCols = "1";
    nestRowGap = nestColGap = nestSkew = "0";
    nestSkewOption = 0;
}

void DrawingEditor::Nest() {
    MORV_TRACE("butnestapply_Click");
    const double rows = Lead(nestRows), cols = Lead(nestCols);
    // The negated comparisons also catch a value that is not a number, for which every ordinary
    // comparison is false.
    if (!(rows >= 1) || !(cols >= 1) || !std::isfinite(rows) || !std::isfinite(cols)) {
        Refuse("Enter at least 1 row and 1 column.");
        return;
    }
    if (!RequireElements()) return;
    // Works with the index of the last row and column, and halves go to the even number: 2.5 rows
    // give 1.5, rounded to 2, so three rows; 3.5 rows give 2.5, also rounded to 2, so three as
    // well.
    const double lastRow = RoundHalfEven(rows - 1), lastCol = RoundHalfEven(cols - 1);
    const double copies = (lastRow + 1) * (lastCol + 1);
    double elements = 0;
    for (const GroupChain& c : Cgrp) elements += static_cast<double>(c.elements.size());
    // The total is formed in floating point, so a huge request can be compared with the limit
    // before the counts are converted to int.
    if (copies * elements > kNestMaxElements) {
        Refuse("A nest of " + NumText(copies) + " copies is too large for this shape.");
        return;
    }
    // Asks only when there is a box to ask with; any answer other than Yes leaves the group and
    // the history untouched.
    if (copies > kNestAskCopies && box_ &&
        box_->Show("This nest makes " + NumText(copies) + " copies of the shape.\nDo you want to go on?", "Nest",
                   mb::YesNo | mb::Question | mb::DefaultButton2) != mb::Yes)
        return;
    const double rowGap = Lead(nestRowGap), colGap = Lead(nestColGap), skew = Lead(nestSkew);
    if (!std::isfinite(rowGap) || !std::isfinite(colGap) || !std::isfinite(skew))
        return Refuse("Enter gaps and an offset that are usable numbers.");
    // Comes after the last point at which the command can be refused or declined, so no entry is
    // left without a change.
    PushUndo("Nest");
    const Limits b = GroupLimits(Cgrp, false);
    // The pitch is the size of the shape plus the gap: a shape 20 wide with a column gap of 5
    // repeats every 25. A negative gap makes the copies overlap.
    const double w = b.maxx - b.minx + colGap, h = b.maxy - b.miny + rowGap;
    // Built apart from Cgrp, which the loops read as the pattern for each copy.
    Group result;
    result.reserve(static_cast<std::size_t>(copies) * Cgrp.size());
    const auto nr = static_cast<int>(lastRow), nc = static_cast<int>(lastCol);
    for (int r = 0; r <= nr; ++r) {
        for (int c = 0; c <= nc; ++c) {
            // The skew staggers every second row in x (option 1) or every second column in y
            // (option 0). With skew 3 and option 0, columns 1 and 3 sit 3 higher than columns 0
            // and 2.
            const double sx = nestSkewOption == 1 && r % 2 == 1 ? skew : 0;
            const double sy = nestSkewOption == 0 && c % 2 == 1 ? skew : 0;
            const double e = c * w + sx, f = r * h + sy;
            for (const GroupChain& chain : Cgrp) {
                result.push_back(chain);
                // The copy at row 0, column 0 has no shift and stays where the original was.
                if (e != 0 || f != 0) Translate(result.back(), e, f);
            }
        }
    }
    Cgrp = std::move(result);
    ShowGroup();
}

// --- slots ---

void DrawingEditor::PrepareSlotStrip() {
    // Pulling needs a slot that holds something, pushing one that is free; the slot being edited
    // is ruled out for both.
    const bool pull = choices_.drawingMode == dmPullFrom;
    for (int i = 0; i < kUserSlotCount; ++i) {
        const ShapeSlot& s = ShapeSlots[static_cast<std::size_t>(i)];
        // Only an empty slot without program text takes a push.
        slotEnabled[static_cast<std::size_t>(i)] =
            i != choices_.slot && (pull ? s.active : !s.active && s.sdltext.empty());
    }
    loadSelectedShown = true;
    // Called with its present value to renew the caption, which depends on the mode as well as on
    // the switch.
    SetLoadSelected(loadSelected);
}

void DrawingEditor::SetLoadSelected(bool on) {
    loadSelected = on;
    if (choices_.drawingMode == dmPushTo) loadSelectedCaption = on ? "Push to: MOVE mode" : "Push to: COPY mode";
    if (choices_.drawingMode == dmPullFrom)
        loadSelectedCaption = on ? "Pull in SELECTED state" : "Pull in UNSELECTED state";
}

void DrawingEditor::ImportShape() {
    MORV_TRACE("butDXFloadshape_Click");
    int n = 0;
    for (int i = 0; i < kUserSlotCount; ++i) {
        const bool on = i != choices_.slot && ShapeSlots[static_cast<std::size_t>(i)].active;
        slotEnabled[static_cast<std::size_t>(i)] = on;
        n += on ? 1 : 0;
    }
    // With no slot to choose from, the panel is left as it was and no import is pending.
    if (n == 0) {
        if (box_) box_->Show("There are no active shapes in\nany of the other slots to load.", "No Active Shapes",
                             mb::OKOnly | mb::Information);
        return;
    }
    arrangeCaption = "Select Shape to Import";
    // Makes the next ChooseSlot load the slot as the new drawing instead of pulling or pushing.
    importShapePending = true;
    arrangeOptionsShown = false;
    arrangeSubPanel = 2;
    loadSelectedShown = false;
}

// The group of another slot: its stored group for a drawing, its built flat
// chain joined by end matching for a shape program.
Group DrawingEditor::GroupOfSlot(int slot) {
    const ShapeSlot& other = ShapeSlots[static_cast<std::size_t>(slot)];
    if (other.source != ssSDL) return other.grp;
    // The conversion below works through Cgrp, WorkChain and the chain of the current slot, so the
    // group being edited and that chain are set aside first and put back at the end.
    Group keep = std::move(Cgrp);
    ShapeSlot& s = Current();
    ElementList keepChain = std::move(s.chain);
    // A copy, so the other slot keeps its chain while the work chain is normalised.
    WorkChain = other.chain;
    NormalizeChain(settings_, progress);
    s.chain = std::move(WorkChain);
    WorkChain.clear();
    ExplodeChain(choices_.slot, false, false);
    // The result has to leave Cgrp before the edited group returns to it.
    Group g = std::move(Cgrp);
    s.chain = std::move(keepChain);
    Cgrp = std::move(keep);
    return g;
}

void DrawingEditor::LoadSlot(int index) {
    // Fetched before anything is changed, so an empty source slot can be refused with the present
    // drawing intact.
    Group g = GroupOfSlot(index);
    if (g.empty()) {
        Refuse("Shape" + SlotNumber(index) + " holds no elements.");
        return;
    }
    ShapeSlot& s = Current();
    s.source = ssCAD;
    s.active = true;
    // Set by hand because this path replaces the group without PushUndo, which would otherwise
    // mark the project.
    ProjectChanged = true;
    Cgrp = std::move(g);
    ShowGroup();
    importShapePending = false;
    arrangeCaption = "Arrange";
    arrangeOptionsShown = true;
    // Next() goes on from the stage set here, so the assignment must come first.
    stage = dsFiltering;
    Next();
}

void DrawingEditor::ChooseSlot(int index) {
    MORV_TRACE("optDXFshape_Click");
    // The range is tested before the array is read. A slot that the strip has disabled is ignored
    // without a message.
    if (index < 0 || index >= kUserSlotCount || !slotEnabled[static_cast<std::size_t>(index)]) return;
    // A pending import takes precedence over the drawing mode.
    if (importShapePending) return LoadSlot(index);
    if (choices_.drawingMode == dmPullFrom) {
        // Read before PushUndo, so that an empty source slot leaves no entry in the history.
        Group g = GroupOfSlot(index);
        if (g.empty()) {
            Refuse("Shape" + SlotNumber(index) + " holds no elements.");
            return;
        }
        UpdateGroupShape(choices_.slot, choices_.drawingMode);
        PushUndo(loadSelected ? "Pull from Shape (Selected)" : "Pull from Shape");
        GroupJoin(Cgrp, g, loadSelected);
        GroupEditorHost().SetStatusText("Shape " + SlotNumber(index) +
                                        (loadSelected ? " imported in selected state" : " imported"));
    } else if (choices_.drawingMode == dmPushTo) {
        if (GroupNrSelected() < 1) {
            Refuse("Nothing selected to push to target shape");
        } else {
            // Pushed in copy mode too, where the selection stays in the group being edited; the
            // label tells the two modes apart.
            PushUndo(loadSelected ? "Push To (move selection)" : "Push To (copy selection)");
            SplitGroupSelected(index, loadSelected, choices_.slot, choices_.drawingMode);
            GroupEditorHost().SetStatusText((loadSelected ? "Selected entries moved to shape "
                                                          : "Selected entries copied to shape ") +
                                            SlotNumber(index));
            // The push may have filled the target, which then no longer qualifies as an empty
            // slot, so the strip is worked out again.
            PrepareSlotStrip();
        }
    }
    // Reached after a pull or a push, and also when a push was refused for want of a selected
    // chain; the refused pull returns earlier.
    ShowGroup();
}

}  // namespace morv
