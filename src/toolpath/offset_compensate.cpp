// The engine's entry points and the driver that offsets the chosen chains of a group, each result
// measured against its source.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <new>
#include <numbers>
#include <optional>
#include <span>
#include <tuple>
#include <utility>
#include <vector>

#include "core/math_functions.h"
#include "core/numtext.h"
#include "core/tracer.h"
#include "toolpath/decimal_geometry.h"
#include "toolpath/exact_path.h"
#include "toolpath/offset_chain_internal.h"
#include "toolpath/offset_engine.h"
#include "toolpath/offset_links.h"
#include "toolpath/offset_measure.h"
#include "toolpath/offset_touching.h"

namespace morv {

using namespace offset_detail;

OffsetEngine::OffsetEngine(const OffsetOptions& options) {
    static_cast<OffsetOptions&>(*this) = options;
    CompDebug = options.stage;
}

namespace {

// Fails, naming the first chosen chain, where chains are chosen (results of
// offsets before aside) and none of them is of the kind the side takes (closed out, in and pocketed; open to
// the left and right): nothing would be offset, and the chains would come
// back as they were, as if they were the answer.
void RefuseWhereNoChainSuits(const Group& chains, const OffsetJob& job) {
    const bool closedSide = job.side == csOut || job.side == csIn || job.side == csPocket;
    const GroupChain* first = nullptr;
    for (const GroupChain& row : chains) {
        // (Results of offsets before are left alone whatever they are.)
        if ((job.selectedOnly && !row.selected) || row.pocketres || row.offres != 0) continue;
        if (row.closed == closedSide) return;
        if (first == nullptr) first = &row;
    }
    if (first == nullptr || first->elements.empty()) return;
    const Point3& at = first->elements.front().p1;
    Fail(err::InvalidArgument, std::string("The chain that starts near X ") + CoordinateText(at.x) + " Y " +
                                   CoordinateText(at.y) +
                                   (closedSide ? " is open: only closed chains are offset out or in or pocketed"
                                               : " is closed: only open chains are offset to the left or right"));
}

}  // namespace

OffsetOutcome OffsetEngine::Offset(Group chains, const OffsetJob& job) {
    MORV_TRACE("Offset");
    const ExactPathScope exactPath(!doubleShortcuts);
    if (Running) Fail(err::InvalidArgument, "An offset is already running");
    struct RunFlag {
        bool& running;
        explicit RunFlag(bool& r) : running(r) { running = true; }
        ~RunFlag() { running = false; }
    } run(Running);
    RefuseWhereNoChainSuits(chains, job);
    OffsetOutcome out;
    bool firstPass = false;
    Chains = std::move(chains);
    try {
        out.nothingLeft = CompensateGroup(job.toolDia, job.side, firstPass, job.stepOver, job.selectedOnly,
                                          job.keepSource, out.refusedAt, out.firstPass);
    } catch (...) {
        Chains.clear();
        throw;
    }
    out.chains = std::move(Chains);
    Chains.clear();
    return out;
}

ProfileList OffsetEngine::OffsetPath(ProfileList path, int16_t side, const Decimal& distance) {
    const ExactPathScope exactPath(!doubleShortcuts);
    OriginX = OriginY = 0;
    OffsetSide = side;
    OffsetDist = distance;
    OffsetChain(path);
    return path;
}

SplitRecordList OffsetEngine::CrossingsOf(ProfileList work, const KnownPairs* pairs) {
    const ExactPathScope exactPath(!doubleShortcuts);
    ProfWork = std::move(work);
    FindIntersects(nullptr, pairs);
    return Crossings;
}

void OffsetEngine::MeasureResult(std::span<const ProfileElement> result) const {
    using offset_measure::Side;
    if (Measuring == nullptr) return;
    const Side side = OffsetSide == osOut                            ? Side::Outside
                      : OffsetSide == osIn || OffsetSide == osPocket ? Side::Inside
                                                                     : Side::Either;
    const auto fault = Measuring->FirstFault(result, MeasuredRadius, side);
    if (!fault) return;
    const auto at = InGroup({fault->x, fault->y});
    const std::string where = "near X " + FixedText(at.first, 4, true) + " Y " + FixedText(at.second, 4, true);
    if (fault->kind == offset_measure::Fault::TooNear)
        Fail(err::InvalidArgument, "The offset of a chain comes nearer to it than the tool's radius " + where +
                                       ": it is refused rather than cut");
    Fail(err::InvalidArgument,
         "The offset of a chain lies on the wrong side of it " + where + ": it is refused rather than cut");
}

void OffsetEngine::CheckTouchingOffset(const ProfileList& offset) const {
    const auto refuse = [this](const std::pair<double, double>& inEngine) {
        const auto at = InGroup(inEngine);
        Fail(err::InvalidArgument, "The offset of a chain that touches itself comes out wrong near X " +
                                       CoordinateText(at.first) + " Y " + CoordinateText(at.second) +
                                       ": draw the parts that meet as separate chains");
    };
    const offset_detail::NearSource near(*TouchingSource, Abs(OffsetDist).ToDouble());
    if (const auto at = offset_detail::CutInAt(offset, near, true)) refuse(*at);
    ProfileList rest = offset, loop;
    while (!rest.empty()) {
        ExtractLoop(loop, rest);
        const DecPoint& end = loop.back().seg.p2;
        if (!DecEqualAt(loop.front().seg.p1, end, 8)) refuse({end.x.ToDouble(), end.y.ToDouble()});
        // (Crossings are told of loops whose elements meet exactly.)
        bool exact = end == loop.front().seg.p1;
        for (std::size_t k = 1; exact && k < loop.size(); ++k) exact = loop[k].seg.p1 == loop[k - 1].seg.p2;
        if (exact)
            if (const auto at = FindSelfCrossing(loop)) refuse(*at);
    }
}

namespace {

// A group of many chains (a nest of parts) reports how far it has come a
// chain at a time, in place of each chain's own search.
struct GroupProgress {
    IOffsetProgress*& searches;
    IOffsetProgress* const strip;
    GroupProgress(IOffsetProgress*& p, std::size_t rows) : searches(p), strip(rows > kGroupProgressRows ? p : nullptr) {
        if (strip == nullptr) return;
        searches = nullptr;
        strip->ShowProgress();
    }
    ~GroupProgress() {
        if (strip == nullptr) return;
        strip->HideProgress();
        searches = strip;
    }
};

}  // namespace

// Each row taken in turn (CompensateRow); every change to the chains is
// noted, to be undone where the offsetting fails (a chain mostly makes two
// notes: its source out, its result in). A chain that leaves nothing is
// answered once the group is back.
const char* OffsetEngine::CompensateGroup(const Decimal& toolDia, int16_t side, bool& firstPass,
                                          const Decimal& stepOver, bool selectedOnly, bool keepSource,
                                          Point3& refusedAt, std::optional<bool>& passOfLast) {
    StartGroupRun(toolDia, side, stepOver);
    if (Chains.empty()) return nullptr;
    groupEdits.clear();
    groupEdits.reserve(4);
    const char* nothingLeft = nullptr;
    GroupProgress groupProgress(progress, Chains.size());
    try {
        GroupRun run{toolDia, side, stepOver, selectedOnly, keepSource, false, {}, 0, 0};
        // Closed chains side by side that meet at a corner (a shape whose
        // outline comes back to its start and goes on, parts drawn corner to
        // corner) are offset out as one chain, as a chain that passes such a
        // corner twice is: each on its own would be offset round the corner
        // into the other. The first row of each set leads, the rest follow
        // it; the rows from here to a leader are all the edits come before.
        if (OffsetSide == osOut && CompDebug == stFull) run.meeting = GatherRowsMeetingAtCorners(selectedOnly);
        run.rowsWhenGathered = static_cast<int32_t>(Chains.size());
        while (nothingLeft == nullptr) {
            if (groupProgress.strip != nullptr)
                groupProgress.strip->SetProgress(OffsetRow, static_cast<int32_t>(Chains.size()));
            nothingLeft = CompensateRow(run, firstPass, refusedAt, passOfLast);
            if (Chains.empty() || OffsetRow > static_cast<int32_t>(Chains.size()) - 1) break;
        }
    } catch (...) {
        UndoGroupEdits();
        throw;
    }
    if (nothingLeft != nullptr) UndoGroupEdits();
    groupEdits.clear();
    return nothingLeft;
}

// The side and sizes asked checked, and the engine's state for a run set.
void OffsetEngine::StartGroupRun(const Decimal& toolDia, int16_t side, const Decimal& stepOver) {
    if (side < csOut || side > csRight) Fail(err::InvalidArgument, "Unknown offset side");
    if (toolDia <= 0) Fail(err::InvalidArgument, "Enter a tool diameter greater than zero");
    if (side == csPocket && stepOver <= 0) Fail(err::InvalidArgument, "Enter a stepover percentage >= 1");
    OffsetSide = side;
    // (The caller's left and right are the engine's own codes of those sides.)
    if (OffsetSide == csRight) OffsetSide = osRight;
    if (OffsetSide == csLeft) OffsetSide = osLeft;
    OffsetRow = 0;
    OriginX = OriginY = 0;
    SimplePocket = false;
    PocketOutline.reset();
    SplitOutlines.clear();
    SplitMeasures.clear();
    SplitOutline.reset();
}

// The row at OffsetRow: passed over where the side does not suit it, else
// converted, joined with the rows that meet it at corners, measured
// against its source, taken out of the group (or deselected where the
// source is kept) and its results put in its place. The answer where a
// chain leaves nothing; else nullptr.
const char* OffsetEngine::CompensateRow(GroupRun& run, bool& firstPass, Point3& refusedAt,
                                        std::optional<bool>& passOfLast) {
    const GroupChain& row = Chains[static_cast<std::size_t>(OffsetRow)];
    std::shared_ptr<const offset_measure::SourceMeasure> splitMeasure = TakeSplitOutline(row);
    ProfileList work;
    // (What is known of the row's list where it was converted before.)
    ConvertedRow* converted = nullptr;
    if (!RowSuits(row, run.selectedOnly) || !ConvertForOffset(row, work, converted)) {
        ++OffsetRow;
        return nullptr;
    }
    // The rows offset with this one, as one chain with it.
    const int32_t joinedRows = JoinRowsMeetingIt(run, work, converted);
    refusedAt = row.elements.front().p1;
    struct Measured {
        std::shared_ptr<const offset_measure::SourceMeasure>& by;
        ~Measured() { by.reset(); }
    } measuredBy{Measuring};
    Measuring = MeasureOfSource(row, joinedRows, std::move(splitMeasure));
    MeasuredRadius = (run.toolDia / 2).ToDouble();
    firstPass = row.offres == 0;
    TakeOutSourceRows(run, joinedRows);
    passOfLast = firstPass;
    std::vector<ProfileList> pieces = SourcePieces(work, joinedRows, firstPass, converted);
    // (Mostly the chain is offset whole, as the one piece.)
    const std::span<ProfileList> each = pieces.empty() ? std::span<ProfileList>(&work, 1) : std::span(pieces);
    const bool anything = OffsetSourcePieces(run, each, firstPass, refusedAt);
    TouchingSource.reset();
    // A source chain always leaves something when offset outwards or
    // sideways; inwards it leaves nothing only when it is narrower than the
    // tool. Either way the user is told, and the group is put back.
    if (anything || !firstPass) return nullptr;
    return OffsetSide == osIn || OffsetSide == osPocket
               ? "Nothing is left inside a chain: it is narrower than the tool or too intricate to offset"
               : "The offset of a chain came out empty";
}

// A row a pocket's pass split off comes next to the rows split off before
// it: the outline its pocket keeps from (into SplitOutline), and the
// measure of that pocket's source, returned.
std::shared_ptr<const offset_measure::SourceMeasure> OffsetEngine::TakeSplitOutline(const GroupChain& row) {
    SplitOutline.reset();
    std::shared_ptr<const offset_measure::SourceMeasure> splitMeasure;
    if (row.offres != 0 && !SplitOutlines.empty()) {
        SplitOutline = std::move(SplitOutlines.front());
        SplitOutlines.pop_front();
    }
    if (row.offres != 0 && !SplitMeasures.empty()) {
        splitMeasure = std::move(SplitMeasures.front());
        SplitMeasures.pop_front();
    }
    return splitMeasure;
}

// Whether the row is offset for the side: chosen (where only the chosen
// are), closed for out, in and pocket (not a result of the same), open for
// left and right.
bool OffsetEngine::RowSuits(const GroupChain& row, bool selectedOnly) const {
    if (selectedOnly && !row.selected) return false;
    if (OffsetSide == osOut || OffsetSide == osIn) return row.closed && row.offres == 0;
    if (OffsetSide == osPocket) return row.closed && !row.pocketres;
    return !row.closed && !row.pocketres;
}

// The row's cutting elements into `work`, about the engine's origin for it
// (`converted`: what is known of the list where it was converted before);
// false where nothing but points is left, and there is nothing to offset.
bool OffsetEngine::ConvertForOffset(const GroupChain& row, ProfileList& work, ConvertedRow*& converted) {
    if (keepOutlineFacts) MadeKept(LastConverted);
    // (A loop a pass of this run split off stays where its pocket's outline
    // was offset.)
    if (SplitOutline == nullptr) std::tie(OriginX, OriginY) = OriginFor(row);
    RefusingOverflow(row.elements.front().p1, [&] {
        if (ConvertRow(row, work, keepOutlineFacts ? LastConverted.get() : nullptr)) converted = LastConverted.get();
        MoveBy(work, -OriginX, -OriginY);
    });
    // Joints of a closed chain that miss each other by rounding are one
    // joint.
    if (row.closed && OffsetSide != osLeft && OffsetSide != osRight && CompDebug == stFull &&
        JoinJointsAHairApart(work))
        converted = nullptr;
    return !work.empty();
}

// Where the row leads rows that meet it at corners: `work` takes the chain
// of them all; returns how many rows follow it (0 for none).
int32_t OffsetEngine::JoinRowsMeetingIt(GroupRun& run, ProfileList& work, ConvertedRow*& converted) {
    if (run.nextMeeting >= run.meeting.size()) return 0;
    const int32_t shift = static_cast<int32_t>(Chains.size()) - run.rowsWhenGathered;
    while (run.nextMeeting < run.meeting.size() && run.meeting[run.nextMeeting].row + shift < OffsetRow)
        ++run.nextMeeting;
    if (run.nextMeeting == run.meeting.size() || run.meeting[run.nextMeeting].row + shift != OffsetRow) return 0;
    RowsMeeting& meeting = run.meeting[run.nextMeeting++];
    work = std::move(meeting.chain);
    converted = nullptr;
    return meeting.following;
}

// What every result of the row is measured against: the row as given, with
// the rows offset with it, or where it is a loop a pocket's pass split off,
// that pocket's outline (`splitMeasure`). (A later pass of an offset to one
// side is measured against the source of its first where that ran in this
// offset.) None but on the full steps.
std::shared_ptr<const offset_measure::SourceMeasure> OffsetEngine::MeasureOfSource(
    const GroupChain& row, int32_t joinedRows,
    std::shared_ptr<const offset_measure::SourceMeasure> splitMeasure) const {
    if (CompDebug != stFull) return nullptr;
    if (row.offres != 0) return splitMeasure;
    std::vector<offset_measure::Element> source;
    for (int32_t k = 0; k <= joinedRows; ++k) {
        const auto more = offset_measure::ElementsOf(Chains[static_cast<std::size_t>(OffsetRow + k)].elements,
                                                     -OriginX.ToDouble(), -OriginY.ToDouble());
        source.insert(source.end(), more.begin(), more.end());
    }
    return std::make_shared<const offset_measure::SourceMeasure>(std::move(source));
}

// The row (with the rows joined to it) out of the group, its results to
// take its place: a result of an earlier offset goes, a source goes or,
// where it is kept, is deselected and its results are selected.
void OffsetEngine::TakeOutSourceRows(GroupRun& run, int32_t joinedRows) {
    if (Chains[static_cast<std::size_t>(OffsetRow)].offres != 0) {
        RemoveRow(OffsetRow);
        return;
    }
    if (run.keepSource) {
        DeselectRow(OffsetRow);
        run.selectResult = true;
        ++OffsetRow;
    } else {
        run.selectResult = false;
        RemoveRow(OffsetRow);
    }
    for (int32_t k = 0; k < joinedRows; ++k) {
        if (run.keepSource) DeselectRow(OffsetRow++);
        else RemoveRow(OffsetRow);
    }
}

// The pieces a source chain is compensated as, none where it is offset
// whole. A chain made of loops that meet at joints is compensated loop by
// loop (inwards), each into a row. Outwards it is offset whole, from a
// joint it passes once, and the offset is checked against it
// (TouchingSource). A chain that comes back to its start and goes on (a
// hole drawn from the joint where it touches the outline) is taken from a
// joint it passes once, as it is when drawn from there: from its start, the
// loops would be offset each on its own, the hole left out.
std::vector<ProfileList> OffsetEngine::SourcePieces(ProfileList& work, int32_t joinedRows, bool firstPass,
                                                    ConvertedRow* converted) {
    std::vector<ProfileList> pieces;
    TouchingSource.reset();
    const bool closedFirst =
        joinedRows == 0 && firstPass && OffsetSide != osLeft && OffsetSide != osRight && CompDebug == stFull;
    if (closedFirst && PassesItsStartAgain(work)) {
        if (const auto twice = ElementPassedTwice(work)) {
            const auto at = InGroup(*twice);
            Fail(err::InvalidArgument, "A chain crosses itself near X " + FixedText(at.first, 4, true) + " Y " +
                                           FixedText(at.second, 4, true) +
                                           ": an outline that crosses itself cannot be offset");
        }
        StartAtJointPassedOnce(work);
        converted = nullptr;
    }
    // (It depends on the list alone, moved to the origin as the row was
    // before.)
    if (closedFirst && (converted == nullptr || converted->loopsAtJoints != 0)) {
        pieces = LoopsMeetingAtJoints(work);
        if (converted != nullptr) converted->loopsAtJoints = pieces.empty() ? 0 : 1;
    }
    if (OffsetSide == osOut && (joinedRows > 0 || !pieces.empty())) {
        pieces.clear();
        StartAtJointPassedOnce(work);
        TouchingSource = std::make_shared<const ProfileList>(work);
    } else if (!pieces.empty()) {
        // (A loop's offset and passes keep the radius from all of the
        // chain: a stretch of one loop may run into another from the joint,
        // as a slit.)
        TouchingSource = std::make_shared<const ProfileList>(std::move(work));
    }
    return pieces;
}

// Each piece compensated (CompensateRefusingOverflow) and its results put
// into rows; whether any left anything. The result is ProfLoop, converted
// where it is one loop alone. What the sub-paths of a chain (loops one
// after the other, or parted by jumps) gave goes into a row each: one row
// is cut as one path, and the move from one to the next would run straight
// across the outline.
bool OffsetEngine::OffsetSourcePieces(GroupRun& run, std::span<ProfileList> each, bool firstPass, Point3& refusedAt) {
    bool anything = false;
    for (ProfileList& piece : each) {
        CompensateRefusingOverflow(piece, run.toolDia, firstPass, run.stepOver, refusedAt);
        if (piece.empty()) continue;
        anything = true;
        // (Read here alone, and emptied with its room kept for the next
        // offset.)
        struct Emptied {
            std::vector<std::size_t>& starts;
            ~Emptied() { starts.clear(); }
        } emptied{SubPathStarts};
        const std::vector<std::size_t>& starts = SubPathStarts;
        if (!firstPass || starts.size() < 2 || ProfLoopConverted) {
            AddResultRow(run, std::move(piece), ProfLoopConverted);
            continue;
        }
        for (std::size_t k = 0; k < starts.size(); ++k) {
            const std::size_t to = k + 1 < starts.size() ? starts[k + 1] : piece.size();
            if (starts[k] >= to || to > piece.size()) continue;
            AddResultRow(run,
                         ProfileList(piece.begin() + static_cast<std::ptrdiff_t>(starts[k]),
                                     piece.begin() + static_cast<std::ptrdiff_t>(to)),
                         false);
        }
    }
    return anything;
}

// A result put into a row of its own at OffsetRow: `list` in the group's
// frame, or where `converted`, the chain elements LoopElements holds.
void OffsetEngine::AddResultRow(GroupRun& run, ProfileList&& list, bool converted) {
    InsertRow(OffsetRow);
    GroupChain& result = Chains[static_cast<std::size_t>(OffsetRow)];
    result.elements.clear();
    if (converted) result.elements.swap(LoopElements);
    else ToGroupElements(std::move(list), result.elements, OriginX, OriginY);
    if (run.side == csPocket) result.pocketres = true;
    if (run.selectResult) SelectChain(result, true);
    ++OffsetRow;
}

}  // namespace morv
