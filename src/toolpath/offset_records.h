#pragma once
// The offsetting engine's own records and its shared working state.
//
// The engine does not offset ChainElement records directly: it converts a
// chain into ProfileElement records whose coordinates are Decimal values,
// records the points where offset elements meet or cross in SplitRecords, and
// shares its working lists and scalars between its procedures as the state
// below, which every engine holds privately. All lists are zero-based; a
// list is empty when it was never sized or has been erased
// (std::vector::empty), and asking for the upper bound of an empty list
// fails (UBound).
#include <cstdint>
#include <vector>

#include "core/records.h"
#include "core/tracer.h"
#include "toolpath/decimal.h"

namespace morv {

// One line or arc of a chain being offset. The leading fields are those of
// ChainElement with the same names.
struct ProfileElement {
    bool skip = false;      // dead: ignored by every later step
    bool cut = false;       // cutting element; false is a jump
    bool isline = false;    // line (false: arc)
    bool selected = false;  // carried through, not interpreted
    bool compsw = false;    // carried in; inside the engine: the element runs backwards
    // Inside the engine: a corner join whose sweep is not yet worked out
    // (the sweep holds its sign alone, +1 or -1).
    bool sweepDue = false;
    int32_t color = 0;      // display colour; a piece's crossing level while pieces are chosen
    int16_t leadkind = lkContour;  // carried through
    int16_t jumpflag = 0;   // carried through
    int16_t passkind = pkNone;     // PassKind
    DecLine seg;            // seg.p1 start, seg.p2 end
    DecPoint center;        // arc centre; zero for lines the engine makes
    Decimal sweep;          // degrees, positive clockwise; zero for lines

    bool operator==(const ProfileElement&) const = default;
};

using ProfileList = std::vector<ProfileElement>;

// A new element as ProfileElement{} makes it, kept to be copied where one is
// appended: copied by a few wide moves, where the value-initialised one is
// cleared by a string store, which is slow to start.
inline const ProfileElement kFreshElement{};

// One point on one element, found by the intersection search and used by the
// decomposition.
struct SplitRecord {
    int32_t elem = 0;   // Crossings: index in ProfWork; PieceEnds: index in ProfOutput
    int32_t other = 0;  // Crossings: the other element of the meeting pair
    DecPoint pt;        // the point (PieceEnds: the piece's start or end)
    // Crossings: position along the element (a Decimal length, or degrees
    // swept along an arc); PieceEnds: the leaving direction in degrees, a
    // double. Kept as a slot so that doubles compare as doubles.
    NumSlot dist;
    bool flag = false;  // Crossings: an end point of its element; PieceEnds: the end record
    // PieceEnds: the signed curvature with which the piece leaves the point
    // (1 / radius, positive turning counter-clockwise, 0 for a line): it
    // orders pieces that leave in the same direction, as tangent arcs do.
    double bend = 0;
    int32_t count = 0;  // running crossing count at the point
    int32_t level = 0;  // count relative to the smallest count at the same point
};

using SplitRecordList = std::vector<SplitRecord>;

// Side codes of OffsetSide.
enum OffsetSideCode : int16_t {
    osOut = 0,
    osIn = 1,
    osPocket = 2,
    osInnerPocket = 3,  // an inner pass while a pocket repeats its passes
    osLeft = 4,
    osRight = 5,
};

// The working lists and scalars of one offsetting run. Each engine object
// holds its own, so two runs never share state.
struct OffsetWorkState {
    ProfileList ProfWork;        // offset elements and their corner joins; later the kept pieces
    ProfileList ProfOutput;      // the joined chain, then its pieces, then the cleaned result
    ProfileList ProfLoop;        // the result of one compensation, all passes
    SplitRecordList Crossings;   // meeting and crossing points of the offset elements
    SplitRecordList PieceEnds;  // a start and an end record for every piece

    int16_t OffsetSide = osOut;  // OffsetSideCode of the running offsetting
    int32_t OffsetRow = 0;       // row of the chains being offset
    Decimal OffsetDist;          // signed distance: positive moves lines to their right
    bool ProfWorkEmpty = true;   // ProfWork holds no element yet
    int32_t ProfWorkTop = 0;     // index of the last element of ProfWork
    bool JoinNext = false;       // the next offset element is joined to LastEnd by a corner arc
    DecPoint LastEnd;            // end of the last offset element
    bool StartSaved = false;     // the current sub-path's start is recorded and it has not closed
    DecPoint PathStart;          // start of the first cutting element of the sub-path, before offsetting
    int32_t PathStartIdx = 0;    // ProfWorkTop when the current sub-path began

    // Appends a zero element to ProfWork: on an empty ProfWork (ProfWorkEmpty)
    // it becomes the single element 0, ProfWorkEmpty is cleared and
    // ProfWorkTop is 0; otherwise ProfWorkTop grows by one. The caller fills
    // element ProfWorkTop. (Inline: every offset element and join takes it.)
    void AdjTchain() {
        if (ProfWorkEmpty) [[unlikely]] {
            StartWork();
            return;
        }
        AppendFresh();
        ++ProfWorkTop;
    }
    // Every list emptied and every scalar at its start value.
    void ResetWork() { *this = OffsetWorkState{}; }

private:
    // AdjTchain on an empty ProfWork.
    void StartWork();
    // A fresh element appended to ProfWork. (Out of line: inlined into the
    // large offset steps, its copy became a string move, slow to start.)
    void AppendFresh();
};

// The upper bound (last index) of a list; an empty list fails with
// err::SubscriptOutOfRange, as asking for the bound of a list that was never
// sized does.
template <class T>
int32_t UBound(const std::vector<T>& list) {
    if (list.empty()) Fail(err::SubscriptOutOfRange, "Subscript out of range");
    return static_cast<int32_t>(list.size()) - 1;
}

// Conversions between the chain and the engine: the flags, colour, lead kind,
// jump flag and pass kind are copied; the x and y of start, end and centre and
// the sweep are converted (doubles to 15-digit Decimals on the way in, to the
// nearest doubles on the way out); z is not carried, and the chain element's
// feedpct, speedpct, elelen, pickid and z are zero on the way out. A
// coordinate beyond the Decimal range fails with err::Overflow.
ProfileElement ToProfileElement(const ChainElement& e);
ChainElement ToChainElement(const ProfileElement& p);
// The same appended to `list`, where `end` is a point converted before to
// `endConverted`: a start that is that point, to the bit, is not converted
// again. (Made in its place in the list; where a conversion fails, the list
// is left as it was. `endConverted` is taken by value: it may be an element
// of `list`, which the append may move.)
ProfileElement& AppendProfileElement(ProfileList& list, const ChainElement& e, const Point3& end,
                                     DecPoint endConverted);
// The chain elements of a list appended to `out`, as ToChainElement makes
// them; a start that is the end before, to the digit, is not converted again.
void AppendChainElements(const ProfileList& list, ElementList& out);

// Keeps a second offsetting of the group being edited from starting while one
// runs: the progress strip of a long intersection search repaints the window
// (events other than the user's input run there, a timer among them), and
// the group must not change half-way through. The first guard acquires; a
// guard made while another holds the group does not, and its owner must not
// offset it.
class OffsetRunGuard {
public:
    OffsetRunGuard();
    ~OffsetRunGuard();
    OffsetRunGuard(const OffsetRunGuard&) = delete;
    OffsetRunGuard& operator=(const OffsetRunGuard&) = delete;
    bool Acquired() const { return acquired_; }

private:
    bool acquired_;
};

// Whether an offsetting holds the engine.
bool OffsetEngineRunning();

}  // namespace morv
