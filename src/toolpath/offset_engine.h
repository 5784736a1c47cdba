#pragma once
// The offsetting engine: cutter compensation and pocketing of chains, in
// Decimal arithmetic, keeping arcs as arcs.
//
// An OffsetEngine takes chains, a tool diameter and a side, and gives back
// the offset chains or the answer that a chain leaves nothing (Offset). Its
// working lists and scalars are its own and private: two engines never share
// state, and no global is read or written (the procedure names it traces go
// on its thread's own stack), so engines may run on threads side by side.
// The steps, from the top:
//
//   Offset         picks the chosen chains, converts each to ProfileElements,
//                  compensates it and puts the result in as a new row
//                  (CompensateGroup);
//   CompShape      splits a chain into sub-paths, chooses the signed distance
//                  from the tool diameter, the side and the hand, offsets each
//                  sub-path and repeats the offset inwards for pocket passes;
//   OffsetChain    offsets one sub-path element by element (LineOffset,
//                  ArcOffset) with corner joins and, where the result runs
//                  backwards over itself, cuts it at its crossings
//                  (FindIntersects, DecomposeChain) and keeps the pieces of
//                  the extreme crossing level (SplitLevels);
//   MultiLoopCheck keeps the first closed loop of a result and inserts every
//                  further loop into the chains at OffsetRow.
//
// Failures throw MorvError (core/tracer.h). Nothing half-offset is ever
// given back. OffsetChosenChains and OffsetGroup offset the group being edited
// (Cgrp) in place over Offset.
#include <array>
#include <cmath>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "toolpath/decimal.h"
#include "toolpath/offset_records.h"
#include "toolpath/offset_shape.h"

namespace morv {

struct SearchBox;
struct SearchShape;
struct SourceFacts;
namespace offset_measure {
class SourceMeasure;
}
namespace offset_detail {
struct FlatElement;
class NearSource;
struct LiveCount;
}  // namespace offset_detail
template <class T, std::size_t N>
class ShortOrLong;
struct ConvertedRow;
struct OutputDoubles;
class DecArc;
struct DecRun;
struct DecSquaredRun;

// Where the elements a < b of a chain meet, as MeetAsTheSearchDoes finds it:
// how many points (0 to 2) and the points.
struct KnownMeeting {
    int32_t a = 0, b = 0;
    int16_t found = 0;
    DecPoint p1, p2;
};

// What fold trimming learnt of the pairs of the intersection search of the
// joined chain (CandidatePairs) before it gave up, for the search that
// follows: the pairs of elements that are not neighbours and may meet, as
// MayMeetAwayFromJoints lists them with `folds`, and those folds; and the
// meetings of the pairs it tested, in any order, which the search takes over
// rather than work out again.
struct KnownPairs {
    std::vector<std::pair<int32_t, int32_t>> mayMeet;
    std::vector<uint8_t> folds;
    std::vector<KnownMeeting> met;
    bool known = false;
};

// What offsetting one source element takes that does not depend on the
// distance: for a line, its run over its length turned a quarter to the
// right (dy / length, -dx / length in u) and its run in double; for an arc,
// the runs from its centre to its ends over their radii (u, v), the radius
// at its start and the run to its start in double. For both, the direction
// in which a positive distance moves its start (n0) and its end (n1), a
// unit in double.
struct ElementUnits {
    bool known = false;
    bool none = false;  // a line of no length
    Decimal ux, uy, vx, vy, r1;
    double fx = 0, fy = 0;
    double n0x = 0, n0y = 0, n1x = 0, n1y = 0;
};

// The caller's side code of OffsetChosenChains.
enum CompSideCode : int16_t {
    csOut = 0,
    csIn = 1,
    csPocket = 2,
    csLeft = 3,
    csRight = 4,
};

// Where OffsetChain stops (the drawing editor's stage option); stages other
// than Full leave intermediate results, coloured, for inspection.
enum OffsetStage : int16_t {
    stFull = 0,   // all steps
    stS1 = 1,     // the joined, gap-closed offset chain with its reversed joins
    stS2 = 2,     // the pieces of the decomposition, coloured by index
    stS3 = 3,     // all steps, a reversed kept piece does not void the result
    stIfIdx = 4,  // every piece, white on the kept level and red elsewhere
};

// Colours of the stages.
constexpr int32_t kStageYellow = 65535;
constexpr int32_t kStageBlue = 16711680;
constexpr int32_t kStageGreen = 65280;
constexpr int32_t kStageRed = 255;
constexpr int32_t kStageWhite = 16777215;

// The progress strip of a long intersection search (searches over more than
// 101 elements). The engine only reports: it never runs window events
// itself. The window's strip repaints as it is told (events other than the
// user's input run there), so a timer may still call into the program
// while a search runs; the group being edited is guarded (OffsetRunGuard).
// The offset of a group of more than kGroupProgressRows chains (a nest of
// parts) reports a step a chain instead (the rows done of the rows it
// holds), its chains' searches none.
constexpr std::size_t kGroupProgressRows = 100;

class IOffsetProgress {
public:
    virtual ~IOffsetProgress() = default;
    // The strip appears at its smallest width.
    virtual void ShowProgress() = 0;
    // `done` of `total` outer steps are finished.
    virtual void SetProgress(int32_t done, int32_t total) = 0;
    virtual void HideProgress() = 0;
};

// How an engine works. `stage` stops OffsetChain early (OffsetStage); the
// long intersection searches report to `progress` where given. Every switch
// below chooses between a fast path (on by default) and the plain path it
// was made to shorten. Both are kept on purpose: the plain one is the
// reference the tests hold the fast one to (on tables of shapes and on
// random chains, with the same results), so a fault in a fast path shows as
// a difference rather than as a plausible wrong offset.
struct OffsetOptions {
    int16_t stage = stFull;
    IOffsetProgress* progress = nullptr;
    // Test every pair of elements in the intersection search instead of the
    // pairs whose boxes overlap.
    bool bruteForceSearch = false;
    // Cut folds out where they are (TrimFolds) where they are alone; off,
    // every offset with a fold goes through the search.
    bool trimFoldsAlone = true;
    // Decide exactly that an inward offset of a chain of lines that does
    // not touch itself leaves nothing where the chain lies within a strip
    // twice the distance wide, within rounding (a square offset inwards by
    // half its side); off, such offsets go through the search.
    bool narrowStripsExactly = true;
    // Keep what does not depend on the distance of the outline offset last
    // (its elements converted, its hand, its elements snapped, their unit
    // runs, its widths) for its next offsets; off, all of it is worked out
    // again and nothing is kept.
    bool keepOutlineFacts = true;
    // Leave the sweep of a corner join that runs backwards (a fold, told
    // from the directions the distance moves the source's ends at the
    // corner, where they tell it clearly) to be worked out where it is
    // needed: most folds are cut out unread. Off, every join's sweep is
    // worked out as the join is made.
    bool foldSweepsLater = true;
    // Make the second try of an offset, with its short folds taken as dead,
    // from the offset elements of the first (the chain is the same, and so
    // are they but for those folds, now dead); off, the chain is offset
    // again from the start.
    bool reuseFirstTry = true;
    // Where fold trimming finds a short fold whose sides cross a hair from
    // an end of one of them (the search takes such a crossing for the end,
    // and then mostly closes no loop past the fold), make the second try,
    // with short folds taken as dead, at once, and search the whole chain
    // only where that try fails; off, the search comes first.
    bool nearEndFoldsIroned = true;
    // Where fold trimming found nothing to cut and the search would cut the
    // joined chain at its joints alone (SearchCutsOnlyAtJoints), take it
    // whole without the search; off, such offsets go through the search.
    bool wholeWhereOnlyJointsMeet = true;
    // Let the double-precision shortcuts of the engine's geometry decide
    // where their stated bounds allow (toolpath/exact_path.h: each is one
    // quick test ahead of the exact Decimal steps); off, every one takes its
    // exact path. The answers are the same either way, the shortcuts only
    // make them sooner.
    bool doubleShortcuts = true;
};

// The working lists and scalars of one run of an engine, with the options
// the engine was made with. The engine holds them privately; the corner
// joins of its element offsets work on them too.
struct OffsetRunState : OffsetWorkState, OffsetOptions {
    // The stop stage of OffsetChain (OffsetOptions::stage).
    int16_t CompDebug = stFull;
    // While OffsetChain runs OffsetElements: whether folds may be left so
    // (sweepDue).
    bool DeferFoldSweeps = false;
    // The direction (a unit in double) in which a positive distance moved
    // the source point LastEnd was offset from, and that point; null where
    // not known. And the same of the start of the sub-path's first offset
    // element (the one at StartNormalAt; -1 where none).
    double LastEndNormalX = 0, LastEndNormalY = 0;
    const DecPoint* LastEndCorner = nullptr;
    double StartNormalX = 0, StartNormalY = 0;
    int32_t StartNormalAt = -1;
    // While OffsetElements runs: the difference of two directions at a
    // corner beyond which the ends of its join lie clearly apart (infinite
    // where that is not told so).
    double ApartTurn = 0;
    // While OffsetElements runs: the sign of OffsetDist where ClearlyFolds
    // may tell (a distance of 1e-3 to 1e9), else 0.
    int8_t FoldSign = 0;
    // For PieceEnds record 2i (the start of piece i) and 2i + 1 (its end):
    // 1 where DecomposeChain left its direction and curvature to
    // PieceDirections.
    std::vector<uint8_t> EndsPending;
    // While OffsetElements runs: the source elements offset first and last
    // (the corner joins turn as the chain turns between them).
    const ProfileElement* FirstSource = nullptr;
    const ProfileElement* LastSource = nullptr;
    // Whether a join running backwards with its ends within 1e-5 was made
    // (HadShortFold), and whether such joins are taken as dead (IronFolds:
    // on the second try of an offset whose folds were not cut out; the
    // try's own ChainTry::ironFolds while it runs).
    bool HadShortFold = false;
    bool IronFolds = false;
    // The places in ProfWork of the short backward joins OffsetElements made
    // (those IronFolds takes as dead).
    std::vector<int32_t> ShortFoldsAt;
    // What the first try of an offset with short folds left for a second
    // (OffsetOptions::reuseFirstTry): its offset elements and their short
    // folds, and the counts of live elements and arcs of its chain; `kept`
    // where they are there for the next try (ChainTry::firstTryKept). Where its fold
    // trimming found short folds whose sides meet nowhere, or its search of
    // the whole chain closed no loops (`metKept`): the joined chain it
    // worked on and the meetings of the pairs it tested (by that chain's
    // indices); on the second try, the index in that chain of each element
    // of its own, and the meetings by their first element (those of element
    // a at metOrder[metAt[a]] up to metOrder[metAt[a + 1]]).
    struct FirstTryWork {
        ProfileList work;
        std::vector<int32_t> shortFolds;
        int32_t live = 0, arcs = 0;
        bool kept = false;
        ProfileList joined;
        // (The shapes of `joined`, where its fold trimming gave up.)
        std::vector<SearchShape> shapes;
        std::vector<KnownMeeting> met;
        std::vector<int32_t> joinedAt, metAt, metOrder;
        bool metKept = false;
        // Of the meetings of `met` fold trimming cut at (by their places
        // there): the elements cut before and after the point (by the
        // joined chain's indices) and at `along` (-1 for none) where it
        // lies along each of them that is an arc. A second try that cuts
        // the same elements, the same to the digit, at the same point
        // takes these over. (`placed`: the cut was found clearly inside
        // both elements, its point's rough doubles roughX, roughY.)
        struct CutFacts {
            int32_t before = -1, after = -1, along = -1;
            bool placed = false;
            double roughX = 0, roughY = 0;
        };
        std::vector<CutFacts> cuts;
        std::vector<std::pair<NumSlot, NumSlot>> alongs;
        // The folds of `joined`, the pairs fold trimming found may meet away
        // from the joints there and its elements in the order of the left
        // edges of their boxes (MayMeetAwayFromJoints), where kept with the
        // meetings.
        std::vector<uint8_t> folds;
        std::vector<std::pair<int32_t, int32_t>> near;
        std::vector<int32_t> order;
        // On the second try, of each element of its joined chain: whether it
        // is the same to the digit as the one it was (where told).
        std::vector<uint8_t> same;
        // The elements of `joined` that joining changed (in order of their
        // change; each is else its offset element of `work` as it stands),
        // where `touchedKnown`.
        std::vector<int32_t> touched;
        bool touchedKnown = false;
    } FirstTry;
    // Whether TrimFolds, cutting out every other fold, found short folds
    // whose sides meet nowhere beside long ones: the search of the whole
    // chain keeps such a fold as a piece running backwards, no loop of
    // pieces closes past it, and the offset is made again with short folds
    // taken as dead; that is done at once.
    bool UnmetShortFolds = false;
    // Whether TrimFolds gave up at a short fold whose sides cross a hair
    // from an end of one of them (OffsetOptions::nearEndFoldsIroned).
    bool NearEndShortFold = false;
    // The hand of the sub-path being offset (1 clockwise, or no area; -1
    // counter-clockwise), set by CompShape: where the chain runs straight
    // back along itself, its corner joins turn the way the chain does.
    int32_t ChainHand = 1;
    // While OffsetElements offsets a closed sub-path: that sub-path (the tip
    // of a spike of no width turns as the point beyond it tells).
    const ProfileList* OffsetSource = nullptr;
    // Whether the sub-path being offset touches itself (set by CompShape on
    // a first pass): an offset of it may then come nearer to it than the
    // distance without crossing itself (the offset of a slit running into
    // the outline lies inside it), and every result is checked against it.
    bool SourceTouches = false;
    // Whether the sub-path being offset is known not to touch itself (it
    // was checked on a first pass).
    bool SourceSimple = false;
    // Whether the pocket being cut is of a sub-path known not to touch
    // itself (its passes, and the loops they split off, then enclose no
    // holes either).
    bool SimplePocket = false;
    // The outline the passes of the pocket being cut keep the tool's radius
    // from (its first pass's sub-path); the outline of each loop a pass
    // split off into a row of its own that is still to come (the first for
    // the next, as the rows were inserted); and the outline of the row being
    // pocketed on from such a loop (none where not known).
    std::shared_ptr<const ProfileList> PocketOutline;
    std::deque<std::shared_ptr<const ProfileList>> SplitOutlines;
    std::shared_ptr<const ProfileList> SplitOutline;
    // Of an inward offset of a sub-path that encloses no holes (one known
    // not to touch itself, or a pass of such a pocket): the way it turns (1
    // counter-clockwise, -1 clockwise), which every loop of the offset turns
    // too; else 0.
    int SourceSense = 0;
    // Where the engine's origin lies in the group's. A group drawn far from
    // the origin (a part placed on a drawing's sheet) is offset moved near
    // it, by whole units: the roots the engine takes carry 15 digits, which
    // far out leave less below the point than its tolerances need. Points
    // it names are named where they lie in the group.
    Decimal OriginX, OriginY;
    std::pair<double, double> InGroup(const std::pair<double, double>& at) const {
        return {at.first + OriginX.ToDouble(), at.second + OriginY.ToDouble()};
    }
    // For each piece of PieceLevels, whether its start is a crossing; the
    // probes KeepLevel takes (the middle of each run of kept pieces).
    std::vector<uint8_t> StartsAtCrossing;
    std::vector<std::pair<double, double>> Probes;
    // Whether the backward join j is taken as dead for being short.
    bool IsShortFold(const ProfileElement& j);
};

// What one offsetting of a group's chains is asked: `side` a CompSideCode,
// `toolDia` the tool diameter (above 0), `stepOver` the pocket stepover in
// percent of the diameter (above 0 for pockets). With `selectedOnly` only
// selected chains are taken; with `keepSource` every source chain stays,
// deselected, with its result behind it, selected.
struct OffsetJob {
    Decimal toolDia;
    // (Typed: the engine's own side codes, OffsetSideCode, number the sides
    // otherwise and are not taken.)
    CompSideCode side = csOut;
    Decimal stepOver;
    bool selectedOnly = false;
    bool keepSource = false;
};

// What it gave: the chains with every chosen chain replaced by its offset (or
// followed by it) and the further loops of an offset behind it; or, where a
// chain leaves nothing (an inward offset of a chain narrower than the tool),
// the chains as given, why in `nothingLeft` and where that chain starts in
// `refusedAt`.
struct OffsetOutcome {
    Group chains;
    const char* nothingLeft = nullptr;
    Point3 refusedAt{};
    // The pass mode of the last chain offset (a chain that was a result of
    // an offset before is offset again from its source: not a first pass);
    // nothing where no chain was offset.
    std::optional<bool> firstPass;
};

// A record an engine keeps from one offset to the next, of a type this
// header need not know: deleted as it was made (MadeKept).
template <class T>
using KeptRecord = std::unique_ptr<T, void (*)(T*)>;

// The record `kept` holds, made empty where there is none yet. (Called
// where T is known.)
template <class T>
T& MadeKept(KeptRecord<T>& kept) {
    if (kept == nullptr) kept = {new T{}, [](T* r) { delete r; }};
    return *kept;
}

class OffsetEngine : private OffsetRunState {
public:
    explicit OffsetEngine(const OffsetOptions& options = {});

    // Offsets the chosen chains of `chains` (OffsetJob). Refused inputs and
    // failures throw MorvError; so do chosen chains none of which suits the
    // side (open chains out, in or pocketed; closed ones to the left or
    // right), naming the first. One run at a time: a run started while one
    // runs on the same engine (from the progress strip) is refused. What an
    // engine keeps from one run to the next is what it knows of the outline
    // it offset last, which no result depends on: a caller that offsets one
    // outline again and again (a preview redrawn as its numbers are typed)
    // keeps its engine.
    OffsetOutcome Offset(Group chains, const OffsetJob& job);

    // One sub-path (its elements in order, jumps marked) offset by the signed
    // `distance` (positive moves lines to their right) for the side code
    // `side` (OffsetSideCode): the closed result, or the pieces of an open
    // one, or nothing.
    ProfileList OffsetPath(ProfileList path, int16_t side, const Decimal& distance);

    // The meeting and crossing points of the elements of `work`, as the
    // intersection search finds them; `pairs`, where given and known, what
    // is known of its pairs.
    SplitRecordList CrossingsOf(ProfileList work, const KnownPairs* pairs = nullptr);

    // The group being edited offset in place, over Offset: the chosen chains
    // of Cgrp replaced as Offset replaces them; `firstPass` receives the pass
    // mode of the last chain offset. Refused inputs and failures throw
    // MorvError and leave Cgrp as it was; so does a chain that leaves
    // nothing.
    void OffsetChosenChains(const Decimal& toolDia, int16_t side, bool& firstPass, const Decimal& stepOver,
                            bool selectedOnly, bool keepSource);
    // As OffsetChosenChains, but a chain that leaves nothing is answered rather
    // than thrown: Cgrp is as it was and the returned message says why;
    // nullptr when every chain was offset. For callers that expect the
    // answer often, such as a preview redrawn as its numbers are typed.
    [[nodiscard]] const char* OffsetGroup(const Decimal& toolDia, int16_t side, bool& firstPass,
                                          const Decimal& stepOver, bool selectedOnly, bool keepSource);

private:
    // The stage tests look inside through a class of their own.
    friend class OffsetEngineStages;

    // The work of Offset on Chains: the chain that leaves nothing is
    // answered, its start in `refusedAt`; `passOfLast` receives the pass
    // mode of the last chain offset.
    const char* CompensateGroup(const Decimal& toolDia, int16_t side, bool& firstPass, const Decimal& stepOver,
                                bool selectedOnly, bool keepSource, Point3& refusedAt, std::optional<bool>& passOfLast);
    // The loops of a source chain taken for out, in or pocket that meet at
    // joints it passes more than once, where they lie side by side, turning
    // the same way (inwards each is compensated on its own); nothing else.
    // A chain whose loops cross one another is refused (RefuseCrossingSource).
    std::vector<ProfileList> LoopsMeetingAtJoints(const ProfileList& chain);
    // Closed chains of the group, each taken for an offset out, that meet
    // others at a corner (a point where each of them has a joint, exactly,
    // and no two of them meet at two): each set of such rows that makes one
    // chain whose loops LoopsMeetingAtJoints takes (side by side, none
    // crossing another) is put one after the other where its first row is
    // (noted in groupEdits). Each comes back as its first row, the number
    // of rows after it and the chain they make, in order of the group.
    struct RowsMeeting {
        int32_t row;
        int32_t following;
        ProfileList chain;
    };
    std::vector<RowsMeeting> GatherRowsMeetingAtCorners(bool selectedOnly);
    // What one run of CompensateGroup was asked, and what it carries from
    // row to row: whether results are selected (their sources kept,
    // deselected), and the rows that meet at corners, offset as one chain
    // (GatherRowsMeetingAtCorners; the rows there were when they were
    // gathered, and the next set to come).
    struct GroupRun {
        Decimal toolDia;
        int16_t side = csOut;
        Decimal stepOver;
        bool selectedOnly = false, keepSource = false;
        bool selectResult = false;
        std::vector<RowsMeeting> meeting;
        int32_t rowsWhenGathered = 0;
        std::size_t nextMeeting = 0;
    };
    // The steps of CompensateGroup (offset_compensate.cpp).
    void StartGroupRun(const Decimal& toolDia, int16_t side, const Decimal& stepOver);
    const char* CompensateRow(GroupRun& run, bool& firstPass, Point3& refusedAt, std::optional<bool>& passOfLast);
    std::shared_ptr<const offset_measure::SourceMeasure> TakeSplitOutline(const GroupChain& row);
    bool RowSuits(const GroupChain& row, bool selectedOnly) const;
    bool ConvertForOffset(const GroupChain& row, ProfileList& work, ConvertedRow*& converted);
    int32_t JoinRowsMeetingIt(GroupRun& run, ProfileList& work, ConvertedRow*& converted);
    std::shared_ptr<const offset_measure::SourceMeasure> MeasureOfSource(
        const GroupChain& row, int32_t joinedRows,
        std::shared_ptr<const offset_measure::SourceMeasure> splitMeasure) const;
    void TakeOutSourceRows(GroupRun& run, int32_t joinedRows);
    std::vector<ProfileList> SourcePieces(ProfileList& work, int32_t joinedRows, bool firstPass,
                                          ConvertedRow* converted);
    bool OffsetSourcePieces(GroupRun& run, std::span<ProfileList> each, bool firstPass, Point3& refusedAt);
    void AddResultRow(GroupRun& run, ProfileList&& list, bool converted);
    // The chain the `rows` make, each turned the way the first turns and
    // put in where it meets those before it, moved to the first row's
    // origin (which OriginX and OriginY become); nothing where they do not
    // make one that LoopsMeetingAtJoints takes.
    std::optional<ProfileList> JoinRowsMeetingAtCorners(const std::vector<int32_t>& rows);
    // CompShape, where the numbers of the chain (which starts at `start`)
    // overflow, failing with a refusal that names the chain's place.
    void CompensateRefusingOverflow(ProfileList& chain, const Decimal& toolDia, bool firstPass, const Decimal& stepOver,
                                    const Point3& start);
    // Where in ProfLoop the results of each sub-path of the chain CompShape
    // compensates begin (a continuation's at the first offset of it).
    std::vector<std::size_t> SubPathStarts;
    // Such a chain being offset outwards, whole, or inwards loop by loop:
    // each first offset is checked against all of it (CheckTouchingOffset),
    // and a pocket's passes keep the radius from all of it; null elsewhere.
    std::shared_ptr<const ProfileList> TouchingSource;
    // Fails, naming the place, where the offset (all its loops) does not
    // close into loops, comes nearer to TouchingSource than the distance
    // anywhere along it, or has a loop crossing itself.
    void CheckTouchingOffset(const ProfileList& offset) const;
    // The source the results of the chain being offset are measured against
    // (offset_measure.h), at MeasuredRadius: the row as the group holds it
    // (with the rows offset with it), moved to the engine's origin; for a
    // loop an offset of this run split off into a row (a pocket's, or one
    // offset again to one side), the source of that offset (SplitMeasures,
    // a row's each, in the order of the rows). Null where nothing is
    // measured (the stages, a later pass of a result of an earlier run).
    std::shared_ptr<const offset_measure::SourceMeasure> Measuring;
    std::deque<std::shared_ptr<const offset_measure::SourceMeasure>> SplitMeasures;
    double MeasuredRadius = 0;
    // Fails, naming the place, where `result` (made for OffsetSide) comes
    // nearer to the source being measured than the radius, or lies on the
    // other side of it.
    void MeasureResult(std::span<const ProfileElement> result) const;
    // The chains being offset.
    Group Chains;
    // Whether a run is under way.
    bool Running = false;
    // What is known of the outline checked last and the chain converted last
    // (RefuseCrossingSource, CompensateGroup): a preview or a pocket offsets
    // one outline again and again. Made where first needed.
    KeptRecord<SourceFacts> LastChecked{nullptr, nullptr};
    KeptRecord<ConvertedRow> LastConverted{nullptr, nullptr};
    // The last offset's output with the doubles its nearness check made of
    // it (OffsetChain), for its conversion to chain elements
    // (MultiLoopCheck). Made where first needed.
    KeptRecord<OutputDoubles> LastOutput{nullptr, nullptr};
    void KeepOutputDoubles(std::vector<offset_detail::FlatElement>& flat);

    // Compensates one chain (in and out); see the header comment.
    void CompShape(ProfileList& chain, const Decimal& toolDia, bool firstPass, const Decimal& stepOver, int32_t hand);

    // The offset of a first pass (half the tool diameter) and of every
    // further pocket pass (the stepover's share of it).
    struct PassWidths {
        Decimal half;
        Decimal step;
    };
    // The stages of CompShape for one sub-path: the signed distance of the
    // offset (OffsetSide, the hand of the sub-path, the pass);
    Decimal SignedDistance(int32_t hand, const PassWidths& widths, bool firstPass) const;
    // the offset of the sub-path, its first loop, after the pocket passes
    // (the other loops are inserted into Chains; every pass is in ProfLoop;
    // a first pass out, in or to one side that comes first goes into
    // ProfLoop whole, and nothing is returned);
    ProfileList CompensateSubPath(ProfileList sub, const PassWidths& widths, const Decimal& toolDia, bool firstPass,
                                  const Decimal& stepOver, int32_t hand);
    // an offset appended to ProfLoop with its pass kinds, linked to what is
    // there by a line for later passes (the pass kinds are set in `offset`
    // too);
    void AppendToLoop(ProfileList& offset, bool firstPass);
    // the inner passes of a pocket after its first pass, until one leaves
    // nothing; the last element of ProfLoop ends the pocket. Each pass
    // offsets the one before; none may come nearer to the pocket's outline
    // than the tool's radius, as `outline` tells (a fault in one pass that
    // the next takes over), else the pocket fails naming the place (no
    // check where the outline is not known: `outline` null).
    // The link of ProfLoop at `link` from the pass before it (from
    // `passBefore`) keeps the radius from the outline, following that pass
    // where it must (KeepLinkFromOutline); else the pocket fails naming the
    // place.
    void LinkKeepsFromOutline(std::size_t passBefore, std::size_t link, const offset_detail::NearSource& outline);
    void PocketPasses(const ProfileList& first, const Decimal& extent, const PassWidths& widths, const Decimal& toolDia,
                      const Decimal& stepOver, int32_t hand, const offset_detail::NearSource* outline);

    // Fails, naming the point, where the closed sub-path crosses itself: its
    // offset has no meaning. Else true where it touches itself, with Facts
    // set to what is known of it. (What is known of the outline checked
    // last is kept: a preview or a pocket offsets one outline again and
    // again.)
    // (`asItStands`, where given, tells whether the check ran and found
    // that snapping the chain changes nothing: FindLiveSelfCrossing.)
    bool RefuseCrossingSource(const ProfileList& chain, bool* asItStands = nullptr);
    // What is known of the sub-path being offset, where it was checked
    // (a first pass); null elsewhere. Facts of the distance alone are
    // kept there: its hand, its live elements snapped, whether it clearly
    // does not touch itself.
    SourceFacts* Facts = nullptr;
    // Where OffsetElements offsets the sub-path of Facts: what is kept of
    // each of its elements (Units, by index; null elsewhere), and of the
    // element being offset (Unit, while OffsetElements offsets it: its own
    // there, else fresh ones).
    ElementUnits* Units = nullptr;
    ElementUnits* Unit = nullptr;
    // While OffsetChain offsets the sub-path of Facts as it was snapped:
    // that chain, against which its results are checked with what Facts
    // keeps of it; null elsewhere.
    const ProfileList* FactsChain = nullptr;
    // While OffsetChain offsets a sub-path (FlatChain): its cutting
    // elements in double as the checks of its offsets against it take them,
    // made where first needed (ChainFlat); null elsewhere.
    const ProfileList* FlatChain = nullptr;
    std::vector<offset_detail::FlatElement>* ChainFlat = nullptr;
    // What the checks against `source` take of it where kept (as NearSource
    // takes `kept`): FactsChain's from Facts, FlatChain's; else nullptr.
    std::vector<offset_detail::FlatElement>* KeptFlat(const ProfileList& source) const;
    // DecCalcHand of the sub-path for OffsetSide, from Facts where known.
    int32_t SourceHand(const ProfileList& sub);
    // Where the closed sub-path crosses itself (about), if it does; else
    // whether it touches itself, in `touches`. (`flat`, where given, as
    // FindLiveSelfCrossing takes it.)
    std::optional<std::pair<double, double>> SelfCrossingOf(
        const ProfileList& chain, bool& touches, bool* asItStands = nullptr,
        std::vector<offset_detail::FlatElement>* flat = nullptr) const;
    // What one try at a sub-path's offset takes from the try before it (all
    // false for a first try).
    struct ChainTry {
        // Short backward joins taken as dead: where the offsets beside them
        // folded back over each other without crossing, nothing cut the
        // folds out.
        bool ironFolds = false;
        // Folds between lines not cut out before the search: the offset
        // made so did not keep the distance.
        bool noFoldPreTrim = false;
        // A short fold whose sides cross a hair from an end of one of them
        // not acted on: the try with short folds taken as dead failed so.
        bool noNearEndShortcut = false;
        // The try before kept its offset elements for this one (FirstTry).
        bool firstTryKept = false;
        // The chain is the sub-path of Facts as it was checked (not yet
        // snapped).
        bool fromFacts = false;
        // Where snapping the chain again would change nothing (it was left
        // to the bit as it was, or its moves made nothing degenerate, and
        // nothing changed it since): its live elements and arcs, taken in
        // place of snapping it again; snappedLive < 0 where not so.
        int32_t snappedLive = -1, snappedArcs = 0;
    };
    // Offsets one sub-path by OffsetDist; `chain` receives the result.
    void OffsetChain(ProfileList& chain);
    void OffsetChain(ProfileList& chain, const ChainTry& at);
    // The steps of one try (offset_chain.cpp), and what they share.
    struct ChainTryState;
    // The joined chain's count of elements running backwards, the places of
    // those joining changed, and on a second try the first try's short
    // folds (a flag for each offset element).
    struct JoinedOffset {
        std::ptrdiff_t reversed = 0;
        std::vector<int32_t> touched;
        std::vector<uint8_t> ironed;
    };
    // The pieces of the extreme crossing level (kept in ProfWork): every
    // piece of the decomposition, and whether a kept one runs backwards.
    struct KeptPieces {
        bool voided = false;
        ProfileList pieces;
    };
    ChainTry NextTry(const ChainTryState& t) const;
    void RetryWithoutPreTrim(ChainTryState& t);
    void RetryWithFoldsIroned(ChainTryState& t);
    void RetryAfterNearEndFold(ChainTryState& t, ShortOrLong<SearchShape, kFewShapes>& shapes);
    offset_detail::LiveCount SnappedForOffset(ChainTryState& t, bool fromFacts);
    bool NoRoomFor(const ProfileList& chain, const offset_detail::LiveCount& n, bool inward, bool fromFacts);
    JoinedOffset JoinedOffsetOf(ChainTryState& t, const offset_detail::LiveCount& n, bool fromFirstTry);
    void TakeFirstTryElements(std::vector<uint8_t>& ironed);
    void KeepForSecondTry(const offset_detail::LiveCount& n, bool fromFirstTry, bool closedSide);
    std::optional<std::ptrdiff_t> PreTrimLongFolds(ChainTryState& t, const offset_detail::LiveCount& n,
                                                   bool fromFirstTry, std::ptrdiff_t reversed);
    void ShapeJoinedChain(SearchShape* shapes, bool fromFirstTry, const JoinedOffset& joined);
    void SettleJoinShapes(SearchShape* shapes);
    void KeepJoinedForSecondTry(ShortOrLong<SearchShape, kFewShapes>& shapes);
    void ForgetFirstTryMeetings();
    void DropLonePocketElement();
    std::optional<KeptPieces> PiecesOfExtremeLevel(ChainTryState& t, SearchShape* shapes, const KnownPairs& known,
                                                   std::ptrdiff_t reversed);
    void CheckTrimmedOffset(ChainTryState& t, KeptPieces kept, bool keptJoined);
    void TakeBridgedPieces(ChainTryState& t, const ProfileList& pieces);
    void TakeWholeOutput(ChainTryState& t);
    void TakeOutput(ChainTryState& t, const ProfileList* pieces = nullptr);
    [[noreturn]] void RefuseUntrimmableAt(const std::pair<double, double>& inEngine) const;
    [[noreturn]] void RefuseUntrimmed(const ProfileList& source, const ProfileList& offset,
                                      const ProfileList& pieces) const;
    bool NothingBeside(ChainTryState& t, const ProfileList& pieces);
    bool CuspInSource(const ProfileList& source);
    // The stages of OffsetChain:
    // the offset elements of the chain's live cutting elements and their
    // corner joins, into ProfWork;
    void OffsetElements(const ProfileList& chain);
    // the joined chain (in ProfOutput) cut at its crossings: the chain into
    // ProfWork, its pieces into ProfOutput, a start and an end record per
    // piece into PieceEnds (`joinedShapes`, where given, are the shapes of
    // the joined chain's elements, `pairs` what is known of its pairs);
    void CutIntoPieces(const SearchShape* joinedShapes = nullptr, const KnownPairs* pairs = nullptr);
    // the crossing level of every piece (its colour), walking the pieces in
    // order; returns the extreme level (the lowest for a positive distance,
    // the highest for a negative one);
    int32_t PieceLevels();
    // the pieces of that level into ProfWork; false, with ProfWork empty,
    // where one of them runs backwards (but at stage S3);
    bool KeepLevel(int32_t level);
    // a closed result as it stands where it keeps the distance from the
    // source and no kept piece ran backwards (`voided`), else the loops of
    // the pieces that keep it; nothing where these do not close or cut in.
    // Where `probes` are given (a point of every run of kept pieces between
    // crossings, along which keeping the distance does not change), only
    // they are tried; else every element's start and middle. With
    // `bridgeGaps` (a last resort), the kept pieces' gaps of a hair are
    // bridged by lines where they do not close otherwise. `resultFlat`, where
    // given, takes the result's cutting elements in double as CutInAt leaves
    // them where they were made checking it whole (else it is left empty).
    std::optional<ProfileList> CheckedAgainstSource(
        const ProfileList& source, ProfileList result, bool voided, const ProfileList& pieces,
        const std::vector<std::pair<double, double>>* probes = nullptr, bool bridgeGaps = false,
        std::vector<offset_detail::FlatElement>* resultFlat = nullptr) const;
    // Where every element running backwards in the joined chain (in
    // ProfOutput) is a fold between two elements that cross each other once,
    // and nothing else of the chain comes near another part of it: cuts the
    // folds out at those crossings and keeps the rest, as cutting the chain
    // at its crossings and keeping the pieces of the extreme level does
    // (the same crossings, the same pieces, the same check against the
    // source). False, with ProfOutput unchanged, where that is not so.
    // `joinedShapes`, where given, are the shapes of its elements; `pairs`,
    // where given, receives what it learnt of the pairs of the search where
    // it gives up. `listed`, where given, holds the pairs MayMeetAwayFromJoints
    // lists of the joined chain as it is, with these shapes and no folds: a
    // chain without folds takes them (it would list the same, in the same
    // order). `preTrimmed`: the chain had its folds between lines cut out
    // first (PreTrimLongFolds; the result is then checked at every element,
    // not at a probe).
    // (Its steps: offset_trim_folds.cpp.)
    class FoldTrimming;
    bool TrimFolds(const ProfileList& source, const SearchShape* joinedShapes = nullptr, KnownPairs* pairs = nullptr,
                   std::vector<std::pair<int32_t, int32_t>>* listed = nullptr, bool preTrimmed = false);
    // Offset one element and add the corner join in front of it.
    void LineOffset(const ProfileElement& element);
    void ArcOffset(const ProfileElement& element);

    // Keeps the first loop of `chain` and inserts the others into Chains.
    void MultiLoopCheck(ProfileList& chain);

    // What the offsetting changed in Chains, in order: a row inserted, a row
    // removed (with its chain), a row changed (with the chain as it was) or
    // the rows put in another order.
    // Undone in reverse, Chains are as they were before.
    struct GroupEdit {
        enum Kind : int8_t { Inserted, Removed, Changed, Reordered };
        Kind kind;
        int32_t row;
        GroupChain chain;
        // Reordered: the row each place of Chains held before.
        std::vector<int32_t> order;
    };
    std::vector<GroupEdit> groupEdits;
    // The row primitives, each noted in groupEdits; the row of RemoveRow and
    // DeselectRow exists.
    void InsertRow(int32_t row);
    void RemoveRow(int32_t row);
    void DeselectRow(int32_t row);
    // Puts Chains back as they were before the edits noted, and forgets them.
    void UndoGroupEdits();
    // The first loop MultiLoopCheck kept as chain elements, where it made
    // them (LoopConverted); ProfLoopConverted while ProfLoop is that loop
    // alone.
    ElementList LoopElements;
    bool LoopConverted = false;
    bool ProfLoopConverted = false;

    // Fills Crossings with the meeting points of the elements of ProfWork
    // (`workShapes`, where given, the shapes of those elements; `pairs`,
    // where given and known, what is known of the pairs of ProfWork).
    void FindIntersects(const SearchShape* workShapes = nullptr, const KnownPairs* pairs = nullptr);
    // Appends the record of point `pt` on element `elem` of ProfWork.
    void AddSplit(int32_t elem, const ProfileElement& element, const DecPoint& pt, int32_t other);
    // Cuts ProfWork at the points of Crossings into ProfOutput, with a start
    // and an end record per piece in PieceEnds: point, piece, end, and the
    // direction and curvature with which the piece leaves the point (in
    // double from exact differences) but where EndsPending says they wait.
    // Crossings are used up: left empty, their memory released.
    void DecomposeChain();
    // Writes count and level of every PieceEnds record (sorted by x, y and
    // direction).
    void SplitLevels();
};

// Cgrp replaced by what `offset` makes of it, as OffsetGroup does: guarded
// against a second offsetting of the group while one runs; where `offset`
// answers that a chain leaves nothing, or fails, Cgrp stays as it was.
// `firstPass` receives the outcome's pass mode where it has one; `refusedAt`,
// where given, the start of the chain that left nothing.
const char* OffsetGroupInPlace(const std::function<OffsetOutcome(const Group&)>& offset, bool& firstPass,
                               Point3* refusedAt = nullptr);

// Moves the loop that starts with the first element of `rest` into `loop`:
// the elements, in list order, whose start meets the running end (at 9
// decimals), until the end comes back to the start (at 8 decimals).
void ExtractLoop(ProfileList& loop, ProfileList& rest);

// Calls add(x, y) with the points of the circle about (cx, cy) of radius r
// at the quarter turns (from +x) that an arc leaving in direction `from`
// and turning by `turn` (both degrees, positive turns clockwise) passes,
// `slack` degrees either way included: with its ends they bound its box.
// (A turn of a whole circle or more passes all four, once each: an arc of a
// broken drawing may turn by millions of degrees.)
template <class Add>
void ForArcQuarterPoints(double cx, double cy, double r, double from, double turn, Add add, double slack = 1) {
    if (!(std::fabs(turn) + 2 * slack < 360)) {
        add(cx + r, cy);
        add(cx, cy + r);
        add(cx - r, cy);
        add(cx, cy - r);
        return;
    }
    const double lo = (turn > 0 ? from - turn : from) - slack, hi = (turn > 0 ? from : from - turn) + slack;
    for (double k = std::ceil(lo / 90); k * 90 <= hi; k += 1) {
        const int q = static_cast<int>(std::fmod(std::fmod(k, 4) + 4, 4));
        add(cx + (q == 0 ? r : q == 2 ? -r : 0), cy + (q == 1 ? r : q == 3 ? -r : 0));
    }
}

// Whether every loop ExtractLoop takes from `chain`, one after another,
// comes back to its start (at 8 decimals).
bool ClosesIntoLoops(const ProfileList& chain);

// The direction (degrees 0 to 360, counter-clockwise from +x) in which an arc
// leaves its start (atEnd false) or, from its end, runs back into itself.
double DecArcDepartAng(const Decimal& x1, const Decimal& y1, const Decimal& x2, const Decimal& y2, const Decimal& cx,
                       const Decimal& cy, const Decimal& sweep, bool atEnd);

// The direction in which an element leaves its start (atEnd false) or, from
// its end, runs back into itself: towards the other end for a line, as
// DecArcDepartAng for an arc.
double LeavingDirection(const ProfileElement& p, bool atEnd);

// Whether two directions in degrees are the same modulo 360, within a small
// tolerance (0 and 360 are the same direction).
bool SameDirection(double a, double b);

// For the records of DecomposeChain sorted by point: gives the records whose
// direction is `pending` (by 2 x piece + end) their direction and curvature
// as DecomposeChain makes them, but at points of one start and one end record
// (whose levels are 0 whatever their directions), and orders the records of
// every point where it did so by direction, curvature and the order they
// were made in: as sorting the whole list by point, direction and curvature
// would have. Then it does what ResolveNearDirections does.
void PieceDirections(SplitRecordList& list, const ProfileList& pieces, const std::vector<uint8_t>& pending);

// PieceDirections gives the directions of PieceEnds in double from exact
// differences; where directions at one point (the list sorted by point) are
// too near each other, or to 0 and 360, for that to order them as the exact
// Decimal directions do, this gives that point's records their exact
// directions and orders them again. SplitLevels then decides as it would on
// exact directions everywhere.
void ResolveNearDirections(SplitRecordList& list, const ProfileList& pieces);

// PieceDirections and then the levels of OffsetEngine::SplitLevels, the
// points of the list found once for both.
void PieceDirectionsAndLevels(SplitRecordList& list, const ProfileList& pieces, const std::vector<uint8_t>& pending);

// Where a point lies along an element, as the split records hold it: 0.0
// (a double) within 5e-11 of its start; its length or the magnitude of its
// sweep at its end; else the distance from its start, or the degrees turned
// from it. `atEnd` tells the first two.
NumSlot PositionAlong(const ProfileElement& element, const DecPoint& pt, bool& atEnd);
// PositionAlong of a point on an arc known to lie neither within 5e-11 of its
// start nor at its end: the degrees turned from its start, without the
// tests of its ends.
NumSlot TurnAlongArc(const ProfileElement& arc, const DecPoint& pt);
// The same, for points on one arc: `fromStart` made of its start and centre.
class DecAngleFrom;
NumSlot TurnAlongArc(const ProfileElement& arc, const DecAngleFrom& fromStart, const DecPoint& pt);

// The points (0, 1 or 2) where elements ei and ej (ei listed first) meet, by
// the primitive and with the arguments the intersection search takes.
int16_t MeetAsTheSearchDoes(const ProfileElement& ei, const ProfileElement& ej, DecPoint& p1, DecPoint& p2);
// The same with the arcs of those that are arcs made already (SearchArc of
// each; null for a line): an arc met more than once is made once, its
// squared radii kept with it.
int16_t MeetAsTheSearchDoes(const ProfileElement& ei, const ProfileElement& ej, const DecArc* arcI, const DecArc* arcJ,
                            DecPoint& p1, DecPoint& p2);
// The same with the search's shapes of both (MakeShapes'), whose rough
// doubles of a line's ends spare making them again.
int16_t MeetAsTheSearchDoes(const ProfileElement& ei, const ProfileElement& ej, const DecArc* arcI, const DecArc* arcJ,
                            const SearchShape& shapeI, const SearchShape& shapeJ, DecPoint& p1, DecPoint& p2);
// The same with the runs of those that are lines made already (null for an
// arc): a line met more than once takes its run and length once.
int16_t MeetAsTheSearchDoes(const ProfileElement& ei, const ProfileElement& ej, const DecArc* arcI, const DecArc* arcJ,
                            const DecSquaredRun* runI, const DecSquaredRun* runJ, const SearchShape& shapeI,
                            const SearchShape& shapeJ, DecPoint& p1, DecPoint& p2);
// MeetAsTheSearchDoes of two lines whose runs (from start to end) are made
// already: a line met more than once takes its run once.
int16_t LinesMeetAsTheSearchDoes(const ProfileElement& ei, const ProfileElement& ej, const DecRun& runI,
                                 const DecRun& runJ, DecPoint& p);
// The arc of an element as the intersection search makes it.
DecArc SearchArc(const ProfileElement& e);

// Whether a point where two neighbours meet is their joint, as the search
// takes it: within a millionth of it (of the joint's coordinates, where
// they are beyond 1). (Neighbours that meet at an angle, an arc between
// them collapsed to a point, may meet again elsewhere.)
bool AtJoint(const DecPoint& p, const DecPoint& joint);

// Stable sorts of a split list by one key each; sorting by one key after
// another orders by the later key first.
void SortSplitsY(SplitRecordList& list);
void SortSplitsX(SplitRecordList& list);
void SortSplitsDist(SplitRecordList& list);
void SortSplitsIndex(SplitRecordList& list);
// False records before True ones.
void SortSplitsFlag(SplitRecordList& list);

// The orders the sorts above are combined into, each by one sort: by element
// and position along it (SortSplitsDist, then SortSplitsIndex); by x, y,
// direction and curvature (by curvature, SortSplitsDist, SortSplitsY, then
// SortSplitsX). Records of equal keys keep their order, as there. The
// records are moved in place: no second list.
void SortSplitsByElement(SplitRecordList& list);
void SortSplitsByPoint(SplitRecordList& list);

// The pairs (i < j) of elements of `work` whose boxes overlap (an arc's box is
// its whole circle's, every box grown by a margin well above the engine's
// tolerances), plus the pair of the first and the last element, in the order
// of i and then j: the pairs of the intersection search that can meet, and
// arcs of one circle that share a stretch or a point (the search reports no
// point of theirs, but they may run along each other).
std::vector<std::pair<int32_t, int32_t>> CandidatePairs(const ProfileList& work);
// Those pairs but neighbours (and the first and the last), each once, in no
// particular order; perhaps with a few more whose elements do not meet
// (found from boxes made without angles, about the elements as the exact
// tests take them). `boxes[k]` is element k's ApartBox.
std::vector<std::pair<int32_t, int32_t>> CandidatePairsApart(const ProfileList& work, const SearchBox* boxes);
// The box about element e that CandidatePairsApart takes, from e's start,
// end and centre (an arc's) in double, each within three units in the last
// place of its value: `at` holds x1, y1, x2, y2, cx, cy. (Made where the
// caller converts them, while they are at hand.)
SearchBox ApartBox(const ProfileElement& e, const std::array<double, 6>& at);

// Whether two elements of the chain `work` that are not neighbours (the
// first and the last are neighbours in a closed one) may meet: false where
// all such pairs lie clearly apart, as the search above takes them. Where
// `folds` marks an element (an element running backwards between the two
// that fold over it), the two on either side of it count as neighbours.
// With `pairs`, every such pair (i < j) is listed there. `workShapes`, where
// given, are the shapes of the elements of `work`.
// With `order`, the indices of the elements in the order of the left
// edges of their boxes (equal edges as listed) where the boxes were sorted
// so (more than a few elements), else it is left empty.
bool MayMeetAwayFromJoints(const ProfileList& work, bool closed, const uint8_t* folds = nullptr,
                           std::vector<std::pair<int32_t, int32_t>>* pairs = nullptr,
                           const SearchShape* workShapes = nullptr, std::vector<int32_t>* order = nullptr);

// An earlier closed chain, as MayMeetAwayFromJoints listed its pairs with
// its folds: its shapes and folds (one to an element), the pairs it listed
// and the order of its elements by the left edges of their boxes.
struct ListedChain {
    const SearchShape* shapes = nullptr;
    const uint8_t* folds = nullptr;
    std::size_t size = 0;
    const std::vector<std::pair<int32_t, int32_t>>* pairs = nullptr;
    const std::vector<int32_t>* order = nullptr;
    // (Where given: of each element of the chain made from it, whether its
    // shape was taken over from the element it was, to the bit.)
    const uint8_t* shapeTaken = nullptr;
};

// MayMeetAwayFromJoints(work, true, folds, pairs, shapes) of a closed chain
// made from the earlier one `was` by leaving elements out and changing some
// (element k was element wasAt[k] there, in the same order): the same pairs
// in the same order, where each pair of elements whose shapes and folds are
// as they were (to the bit) and whose standing as neighbours or sides of a
// fold is too is listed as it was there, and the rest are tested, the
// changed elements against those whose boxes may overlap theirs, found
// among the earlier boxes in the order of their left edges. Empty where
// that would not be quick (many changed elements, an earlier box reaching
// far): the caller then lists them afresh.
std::optional<bool> MayMeetAwayFromJointsAgain(const ProfileList& work, const uint8_t* folds, const SearchShape* shapes,
                                               const std::vector<int32_t>& wasAt, const ListedChain& was,
                                               std::vector<std::pair<int32_t, int32_t>>& pairs);

// Whether the search of the closed joined chain `work` (of shapes
// `shapes`), given what fold trimming learnt of its pairs (`known`), would
// cut it at its joints alone, into pieces one to an element: no element runs
// backwards, every pair that may meet met nowhere (neighbours nowhere but at
// their joint), every two neighbours share their joint to the digit (the
// last and the first within 5e-11) and their boxes overlap, neighbours at an
// angle were tested, and no two joints lie near enough for the merging of
// near points to take them for one.
bool SearchCutsOnlyAtJoints(const ProfileList& work, const SearchShape* shapes, const KnownPairs& known);

// Whether the closed chain `loop` (its elements in order) clearly does not
// touch itself: with every element shortened by `pull` at both ends, no two
// elements come within the margin of the search above. False as well for an
// element too short or an arc too small for the pull, and for a whole circle.
bool ClearlySimpleLoop(const ProfileList& loop, double pull);

// Where the closed chain `loop` crosses itself (a point, about), or nothing
// where it does not. Its elements are the live ones in order, each starting
// exactly where the one before ends and the first where the last ends.
// Decided exactly; touching (at a point or along a stretch) is no crossing,
// and neither is a meeting within a hair of the joint of two neighbours.
// Where it does not cross itself, `touches` (when given) tells whether it
// touches itself: two of its elements meet other than at their joint.
std::optional<std::pair<double, double>> FindSelfCrossing(const ProfileList& loop, bool* touches = nullptr);

// FindSelfCrossing of the live elements of a closed chain as the offset
// takes them, snapped (SnapLiveElements): mostly the chain itself, where
// every element is live, has length and radius and starts at the very
// point the one before it ends. `asItStands`, where given, tells whether
// they start there to the digit too: snapping the chain changes nothing.
std::optional<std::pair<double, double>> FindLiveSelfCrossing(const ProfileList& chain, bool* touches,
                                                              bool* asItStands = nullptr);

// Whether a chain arriving at `at` by `in` and leaving by `out` turns left
// (counter-clockwise) there, decided exactly from the elements' tangents
// and, at a cusp (leaving the way it came), from their curvatures. Nothing
// where it runs straight on, or back along itself.
std::optional<bool> TurnsLeft(const ProfileElement& in, const ProfileElement& out, const DecPoint& at);

}  // namespace morv
