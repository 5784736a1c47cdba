// Offsetting one sub-path: the steps of one try, from the chain snapped to the result checked against it, and the tries
// after it.
#include "toolpath/offset_chain_internal.h"

namespace morv {

using namespace offset_detail;

namespace {

// The pieces coloured for inspection: alternately yellow and blue, the
// first green and the last red.
ProfileList ColouredPieces(ProfileList pieces) {
    for (std::size_t i = 0; i < pieces.size(); ++i) pieces[i].color = i % 2 == 0 ? kStageYellow : kStageBlue;
    if (!pieces.empty()) {
        pieces.front().color = kStageGreen;
        pieces.back().color = kStageRed;
    }
    return pieces;
}

}  // namespace

// Keeps ProfOutput with `flat`, the doubles of its cutting elements its
// nearness check made (the list copied: the output goes on to be changed),
// for its conversion to chain elements in the engine's frame; with none,
// keeps nothing. (Out of line: it is seldom more than a test.)
[[gnu::noinline]] void OffsetEngine::KeepOutputDoubles(std::vector<FlatElement>& flat) {
    const auto cutting = [](const ProfileElement& e) { return !e.skip && e.cut; };
    if (flat.empty() || !OriginX.IsZero() || !OriginY.IsZero() ||
        static_cast<std::size_t>(std::count_if(ProfOutput.begin(), ProfOutput.end(), cutting)) != flat.size()) {
        if (LastOutput != nullptr) LastOutput->list.clear(), LastOutput->flat.clear();
        return;
    }
    MadeKept(LastOutput);
    LastOutput->list.clear();  // (then copied into the room kept, not assigned element by element)
    LastOutput->list = ProfOutput;
    LastOutput->flat.swap(flat);
}

// What the steps of one try at a sub-path's offset share.
struct OffsetEngine::ChainTryState {
    // The sub-path, which receives the result.
    ProfileList& chain;
    // What the try before this one left it.
    ChainTry at;
    bool closedSide = false, inward = false;
    // An offset taken as it stands, with nothing cut, keeps the distance
    // from a chain that does not touch itself; from one that does, it may
    // not (the offset of a slit running into the outline lies inside it,
    // crossing nothing): there the whole of it is tried, and where it comes
    // nearer, no loops of it are known to do better.
    bool checkWhole = false;
    // How the chain was snapped, for a try once more (NextTry).
    LiveCount snapped;
    // Whether the joined chain had its folds between lines cut out before
    // the search (PreTrimLongFolds): its results are then checked against
    // the source at every element, and where that fails, the offset is
    // made once more without (RetryWithoutPreTrim).
    bool preTrimmed = false;
    // Where not empty: ProfOutput's cutting elements as CutInAt leaves
    // them, made checking it (TakeOutput keeps them).
    std::vector<FlatElement> outputFlat;
};

void OffsetEngine::OffsetChain(ProfileList& chain) { OffsetChain(chain, ChainTry{}); }

// One try: the chain snapped, its offset elements joined, folds cut out
// where they are alone, else the joined chain cut at its crossings and the
// pieces of the extreme level kept, and the result checked against the
// chain. A try that cannot finish so makes the next try (RetryWithoutPreTrim,
// RetryWithFoldsIroned, RetryAfterNearEndFold), telling it what it learnt.
void OffsetEngine::OffsetChain(ProfileList& chain, const ChainTry& at) {
    MORV_TRACE("OffsetChain");
    if (LastOutput != nullptr) LastOutput->list.clear(), LastOutput->flat.clear();
    const bool closedSide = OffsetSide < osLeft;
    const bool inward = OffsetSide == osIn || OffsetSide == osPocket || OffsetSide == osInnerPocket;
    ChainTryState t{chain, at, closedSide, inward, closedSide && CompDebug == stFull && SourceTouches, {}, false, {}};
    // (The steps that make offset elements read it while this try runs.)
    struct IronSet {
        bool& set;
        const bool was;
        ~IronSet() { set = was; }
    } iron{IronFolds, IronFolds};
    IronFolds = at.ironFolds;

    const bool fromFacts = at.fromFacts && Facts != nullptr && closedSide;
    const LiveCount n = SnappedForOffset(t, fromFacts);
    const bool factsSnapped = fromFacts && (Facts->snapped || Facts->snappedAsChecked);
    Units = factsSnapped ? Facts->units.data() : nullptr;
    // (Until it returns or throws.)
    struct FactsChainSet {
        const ProfileList*& set;
        ~FactsChainSet() { set = nullptr; }
    } factsChain{FactsChain = factsSnapped ? &chain : nullptr};
    // A second try with short folds taken as dead, of the chain the first
    // try offset (snapped as it was): the first try found room inside it,
    // and its offset elements are these but for the short folds, now dead.
    const bool fromFirstTry = at.ironFolds && at.firstTryKept && n.live == FirstTry.live && n.arcs == FirstTry.arcs;
    if (at.ironFolds) FirstTry.kept = false;
    // (The chain's elements in double, made where first needed, kept until
    // it returns or throws; a second try from the first keeps the first's.)
    std::vector<FlatElement> flat;
    struct FlatChainSet {
        const ProfileList*& chain;
        std::vector<FlatElement>*& flat;
        const ProfileList* wasChain;
        std::vector<FlatElement>* wasFlat;
        ~FlatChainSet() { chain = wasChain, flat = wasFlat; }
    } flatChain{FlatChain, ChainFlat, FlatChain, ChainFlat};
    // (Of the sub-path Facts holds, those kept with the facts.)
    if (!(fromFirstTry && FlatChain == &chain))
        FlatChain = &chain, ChainFlat = FactsChain == &chain ? &Facts->flat : &flat;
    if (!fromFirstTry && NoRoomFor(chain, n, inward, fromFacts)) {
        ProfWorkTop = 0;
        ProfWorkEmpty = true;
        StartSaved = false;
        JoinNext = false;
        ProfWork.clear();
        chain.clear();
        ProfOutput.clear();
        return;
    }

    JoinedOffset joined = JoinedOffsetOf(t, n, fromFirstTry);
    KeepForSecondTry(n, fromFirstTry, closedSide);
    // A long offset of lines: its folds cut out first, where they can be.
    const std::optional<std::ptrdiff_t> reversedLeft = PreTrimLongFolds(t, n, fromFirstTry, joined.reversed);
    if (!reversedLeft) return;
    const std::ptrdiff_t reversed = *reversedLeft;
    // The shapes of the joined chain's elements, for every test of which of
    // them may meet (up to the search): the chain stays as it is until the
    // search has run.
    ShortOrLong<SearchShape, kFewShapes> shapes(CompDebug == stS1 ? 0 : ProfOutput.size());
    if (CompDebug != stS1) ShapeJoinedChain(shapes.data(), fromFirstTry, joined);

    // Without a piece running backwards the offset is mostly whole; but
    // where parts of the chain lie nearer each other than twice the
    // distance, their offsets may cross all the same (an inward offset of a
    // narrow waist between smooth sides): those are cut at their crossings
    // as well.
    // (Where fold trimming follows, the pairs that may meet are listed for
    // it: it would list the same of a chain without folds.)
    const bool trimsFolds = closedSide && CompDebug == stFull && trimFoldsAlone;
    std::vector<std::pair<int32_t, int32_t>> mayMeet;
    if (CompDebug == stS1 ||
        (reversed == 0 &&
         !MayMeetAwayFromJoints(ProfOutput, closedSide, nullptr, trimsFolds ? &mayMeet : nullptr, shapes.data()))) {
        TakeWholeOutput(t);
        return;
    }
    if (reversed == static_cast<std::ptrdiff_t>(ProfOutput.size())) {
        ProfOutput.clear();
        chain.clear();
        return;
    }
    // Folds alone (as at the concave corners of an outline) are cut out
    // where they are.
    KnownPairs known;
    UnmetShortFolds = false;
    const bool trimmed =
        trimsFolds && TrimFolds(chain, shapes.data(), &known, reversed == 0 ? &mayMeet : nullptr, t.preTrimmed);
    // (What the first try met serves its second try's fold trimming alone:
    // let go of.)
    if (fromFirstTry && FirstTry.metKept) ForgetFirstTryMeetings();
    if (trimmed) {
        DropLonePocketElement();
        TakeOutput(t);
        return;
    }
    if (NearEndShortFold && nearEndFoldsIroned && !at.noNearEndShortcut && !t.preTrimmed) {
        RetryAfterNearEndFold(t, shapes);
        return;
    }
    if (UnmetShortFolds && !t.preTrimmed) {
        // (The joined chain the meetings found here refer to, for the
        // second try's fold trimming.)
        FirstTry.metKept = FirstTry.kept;
        if (FirstTry.metKept) KeepJoinedForSecondTry(shapes);
        RetryWithFoldsIroned(t);
        return;
    }
    // (Where the search of the whole chain fails to close its pieces into
    // loops and the offset is tried again so: the joined chain as fold
    // trimming met its pairs, kept aside.)
    const bool keptJoined = FirstTry.kept && !FirstTry.met.empty();
    if (keptJoined) FirstTry.joined = ProfOutput;
    SettleJoinShapes(shapes.data());

    std::optional<KeptPieces> kept = PiecesOfExtremeLevel(t, shapes.data(), known, reversed);
    if (kept) CheckTrimmedOffset(t, std::move(*kept), keptJoined);
}

// The next try at the chain this one offsets: with what this one was
// given, but the facts of the chain as checked and the first try's
// elements (a try once more makes its own), and the counts of its live
// elements and arcs where snapping the chain as this try left it changes
// nothing (the chain is not changed before any such try).
OffsetEngine::ChainTry OffsetEngine::NextTry(const ChainTryState& t) const {
    ChainTry next = t.at;
    next.fromFacts = false;
    next.firstTryKept = FirstTry.kept;
    next.snappedLive = -1;
    if (!t.snapped.changed || t.snapped.stable) next.snappedLive = t.snapped.live, next.snappedArcs = t.snapped.arcs;
    return next;
}

// Once more without cutting folds out first: where the offset so made
// does not keep the distance.
void OffsetEngine::RetryWithoutPreTrim(ChainTryState& t) {
    ChainTry next = NextTry(t);
    next.noFoldPreTrim = true;
    OffsetChain(t.chain, next);
}

// Once more with the short backward joins taken as dead: where the
// offsets beside them folded back over each other without crossing,
// nothing cut the folds out.
void OffsetEngine::RetryWithFoldsIroned(ChainTryState& t) {
    if (t.at.ironFolds || !HadShortFold)
        Fail(err::InvalidArgument, "The offset of a chain crosses itself where it cannot be trimmed");
    ChainTry next = NextTry(t);
    next.ironFolds = true;
    OffsetChain(t.chain, next);
}

// Fold trimming gave up at a short fold whose sides cross a hair from an
// end of one of them: the offset is made once more with short folds taken
// as dead. A refusal of that try is no answer yet: the first try then goes
// on through the search, as without the shortcut.
void OffsetEngine::RetryAfterNearEndFold(ChainTryState& t, ShortOrLong<SearchShape, kFewShapes>& shapes) {
    const ProfileList asGiven = t.chain;
    try {
        FirstTry.metKept = FirstTry.kept;
        if (FirstTry.metKept) KeepJoinedForSecondTry(shapes);
        RetryWithFoldsIroned(t);
        return;
    } catch (const MorvError& e) {
        if (e.Number() != err::InvalidArgument) throw;
    }
    t.chain = asGiven;
    FirstTry = {};
    ChainTry next = NextTry(t);
    next.noNearEndShortcut = true;
    OffsetChain(t.chain, next);
}

// The chain snapped for offsetting (live elements snapped onto each other:
// SnapLiveElements), as it was before where that is known: the sub-path
// of Facts as the check left it, or the counts the try before gave. Returns
// its count of live elements and arcs; `t.snapped` takes how it was
// snapped.
LiveCount OffsetEngine::SnappedForOffset(ChainTryState& t, bool fromFacts) {
    ProfileList& chain = t.chain;
    if (fromFacts && (Facts->snapped || Facts->snappedAsChecked)) {
        chain = Facts->snappedAsChecked ? Facts->chain : *Facts->snapped;
        t.snapped = {Facts->live, Facts->arcs, true, Facts->snapStable};
        return {Facts->live, Facts->arcs};
    }
    const LiveCount n = t.at.snappedLive >= 0 ? LiveCount{t.at.snappedLive, t.at.snappedArcs, false}
                                              : SnapLiveElements(chain, t.closedSide);
    t.snapped = n;
    if (fromFacts && chain.size() <= kKeptSnapped) {
        // (A sub-path the check found live as it stands is the one the
        // facts hold: not copied again.)
        if (t.at.snappedLive >= 0) Facts->snappedAsChecked = true;
        else Facts->snapped = chain;
        Facts->live = n.live, Facts->arcs = n.arcs;
        Facts->snapStable = !n.changed || n.stable;
        Facts->units.assign(chain.size(), ElementUnits{});
    }
    return n;
}

// Whether an inward offset of the chain clearly leaves nothing: too few
// live lines to close a loop, or no room inside it (NoRoomInside).
bool OffsetEngine::NoRoomFor(const ProfileList& chain, const LiveCount& n, bool inward, bool fromFacts) {
    return (inward && n.arcs == 0 && n.live < 3) ||
           (inward && CompDebug == stFull &&
            NoRoomInside(chain, Abs(OffsetDist), SourceSimple && narrowStripsExactly,
                         fromFacts ? &Facts->room : nullptr, KeptFlat(chain)));
}

// The offset elements of the chain and their corner joins (OffsetElements,
// or on a second try the first try's, its short folds now dead), joined
// into ProfOutput (JoinedChain).
OffsetEngine::JoinedOffset OffsetEngine::JoinedOffsetOf(ChainTryState& t, const LiveCount& n, bool fromFirstTry) {
    // The folds of an outline of lines, and of any outline offset inward,
    // are mostly cut out unread: their sweeps wait (the full steps on a
    // closed side), until the search or the stages ask for them. (Where
    // arcs' offsets come near each other outward, as often as not the
    // search takes them all, and the waiting costs more than it saves;
    // inward, the folds at an outline's convex corners, fold trimming
    // mostly cuts them out unread.)
    struct DeferSet {
        bool& set;
        ~DeferSet() { set = false; }
    } defer{DeferFoldSweeps = foldSweepsLater && t.closedSide && CompDebug == stFull && (n.arcs == 0 || t.inward)};
    JoinedOffset joined;
    if (fromFirstTry) TakeFirstTryElements(joined.ironed);
    else OffsetElements(t.chain);
    DeferFoldSweeps = false;
    Units = nullptr;
    // (The joined elements that joining changed: those of a first try are
    // kept with it, as its joined chain is kept as joined.)
    joined.reversed = JoinedChain(ProfWork, t.closedSide, ProfOutput, fromFirstTry ? joined.touched : FirstTry.touched,
                                  joined.ironed.empty() ? nullptr : joined.ironed.data(), &FirstTry.joinedAt);
    return joined;
}

// A second try's offset elements: the first try's, its short folds now
// dead, into ProfWork. Where the first try's fold trimming left what it
// met, `ironed` takes a flag for each element (its short folds), and the
// first try's meetings are counted out by their first element.
void OffsetEngine::TakeFirstTryElements(std::vector<uint8_t>& ironed) {
    ProfWork.swap(FirstTry.work);
    for (int32_t k : FirstTry.shortFolds) {
        ProfileElement& j = ProfWork[static_cast<std::size_t>(k)];
        j.skip = true;
        j.compsw = false;
        if (j.sweepDue) SettleSweep(j);
    }
    ProfWorkEmpty = ProfWork.empty();
    ProfWorkTop = ProfWorkEmpty ? 0 : static_cast<int32_t>(ProfWork.size()) - 1;
    // Where the first try's fold trimming left what it met: where each
    // element joined here was joined there (the short folds, dead here,
    // were live there).
    // (Listed as the chain is joined: JoinedChain.)
    FirstTry.joinedAt.clear();
    if (!FirstTry.metKept) return;
    ironed.assign(ProfWork.size(), 0);
    for (int32_t k : FirstTry.shortFolds) ironed[static_cast<std::size_t>(k)] = 1;
    // (Counted out by their first element.)
    FirstTry.metAt.assign(FirstTry.joined.size() + 1, 0);
    for (const KnownMeeting& m : FirstTry.met) ++FirstTry.metAt[static_cast<std::size_t>(m.a) + 1];
    for (std::size_t a = 1; a < FirstTry.metAt.size(); ++a) FirstTry.metAt[a] += FirstTry.metAt[a - 1];
    FirstTry.metOrder.resize(FirstTry.met.size());
    std::vector<int32_t> next(FirstTry.metAt.begin(), FirstTry.metAt.end() - 1);
    for (std::size_t k = 0; k < FirstTry.met.size(); ++k)
        FirstTry.metOrder[static_cast<std::size_t>(next[static_cast<std::size_t>(FirstTry.met[k].a)]++)] =
            static_cast<int32_t>(k);
}

// The offset elements of a first try with short folds, kept for a second
// try that takes them as dead (nothing reads them here once joined: every
// later step fills ProfWork before it reads it); a first try's meetings of
// the try before let go of.
void OffsetEngine::KeepForSecondTry(const LiveCount& n, bool fromFirstTry, bool closedSide) {
    FirstTry.kept = reuseFirstTry && !fromFirstTry && !IronFolds && HadShortFold && closedSide && CompDebug == stFull;
    if (!fromFirstTry) {
        FirstTry.met.clear();
        FirstTry.cuts.clear();
        FirstTry.alongs.clear();
        FirstTry.folds.clear();
        FirstTry.near.clear();
        FirstTry.order.clear();
        FirstTry.same.clear();
        FirstTry.shapes.clear();
        FirstTry.metKept = false;
        FirstTry.touchedKnown = true;
    }
    if (!FirstTry.kept) return;
    FirstTry.work.swap(ProfWork);
    ProfWork.clear();
    ProfWorkTop = 0;
    ProfWorkEmpty = true;
    FirstTry.shortFolds = ShortFoldsAt;
    FirstTry.live = n.live, FirstTry.arcs = n.arcs;
}

// Of a long closed offset of lines (kPreTrimFrom elements or more) with
// elements running backwards: its folds cut out before anything else
// (PreTrimFolds; t.preTrimmed tells whether they were). Returns how many
// elements of the joined chain then run backwards; none where nothing is
// left (the chain and ProfOutput emptied).
std::optional<std::ptrdiff_t> OffsetEngine::PreTrimLongFolds(ChainTryState& t, const LiveCount& n, bool fromFirstTry,
                                                             std::ptrdiff_t reversed) {
    t.preTrimmed = false;
    if (t.closedSide && CompDebug == stFull && !t.at.noFoldPreTrim && n.arcs == 0 && reversed > 0 &&
        ProfOutput.size() >= kPreTrimFrom) {
        const LazyNearSource near(t.chain, Abs(OffsetDist).ToDouble(), KeptFlat(t.chain));
        bool nothing = false;
        t.preTrimmed = PreTrimFolds(ProfOutput, nothing, near);
        if (t.preTrimmed && !fromFirstTry) FirstTry.touchedKnown = false;
        if (nothing) {
            ProfOutput.clear();
            t.chain.clear();
            return std::nullopt;
        }
    }
    if (t.preTrimmed)
        reversed =
            std::count_if(ProfOutput.begin(), ProfOutput.end(), [](const ProfileElement& e) { return e.compsw; });
    return reversed;
}

// The shapes of the joined chain's elements into `shapes`. On a second try
// whose first kept its shapes, an element the same to the digit as the one
// it was on the first takes that one's shape (which are the same is kept
// for fold trimming, in FirstTry.same).
void OffsetEngine::ShapeJoinedChain(SearchShape* shapes, bool fromFirstTry, const JoinedOffset& joined) {
    const bool shapedBefore = fromFirstTry && FirstTry.metKept && FirstTry.joinedAt.size() == ProfOutput.size() &&
                              !FirstTry.shapes.empty() && FirstTry.shapes.size() == FirstTry.joined.size();
    if (!shapedBefore) {
        MakeShapes(ProfOutput, shapes);
        return;
    }
    // Where neither try's joining changed an element, both are its offset
    // element as it stands (the same list: but for the short folds, taken as
    // dead here, each element is as it was there; every short fold was
    // joined there where as many elements were joined there as are counted
    // here), the same without a comparison.
    FirstTry.same.assign(ProfOutput.size(), 0);
    std::vector<uint8_t> changedNow, changedThen;
    const bool untouchedSame =
        FirstTry.touchedKnown && FirstTry.joinedAt.size() + static_cast<std::size_t>(std::count(
                                                                joined.ironed.begin(), joined.ironed.end(), 1)) ==
                                     FirstTry.joined.size();
    if (untouchedSame) {
        changedNow.assign(ProfOutput.size(), 0), changedThen.assign(FirstTry.joined.size(), 0);
        for (const int32_t k : joined.touched) changedNow[static_cast<std::size_t>(k)] = 1;
        for (const int32_t k : FirstTry.touched) changedThen[static_cast<std::size_t>(k)] = 1;
    }
    for (std::size_t k = 0; k < ProfOutput.size(); ++k) {
        const auto was = static_cast<std::size_t>(FirstTry.joinedAt[k]);
        if (was < FirstTry.joined.size() && ((untouchedSame && !changedNow[k] && !changedThen[was]) ||
                                             SameToTheDigit(ProfOutput[k], FirstTry.joined[was]))) {
            shapes[k] = FirstTry.shapes[was];
            FirstTry.same[k] = 1;
        } else {
            MakeShapeAt(ProfOutput, k, shapes);
        }
    }
}

// The shapes of joins made before their sweeps (MakeShapes takes them from
// their ends), made again once the sweeps are settled.
void OffsetEngine::SettleJoinShapes(SearchShape* shapes) {
    for (std::size_t k = 0; k < ProfOutput.size(); ++k) {
        if (!ProfOutput[k].sweepDue) continue;
        SettleSweep(ProfOutput[k]);
        MakeShapeAt(ProfOutput, k, shapes);
    }
}

// The joined chain and its shapes as fold trimming left them, for the
// second try.
void OffsetEngine::KeepJoinedForSecondTry(ShortOrLong<SearchShape, kFewShapes>& shapes) {
    shapes.MoveInto(FirstTry.shapes, ProfOutput.size());
    FirstTry.joined.swap(ProfOutput);
}

// What the first try met, once its second try's fold trimming has run.
void OffsetEngine::ForgetFirstTryMeetings() {
    FirstTry.metKept = false;
    FirstTry.joined = {};
    FirstTry.shapes = {};
    FirstTry.met = {};
    FirstTry.cuts = {};
    FirstTry.alongs = {};
    FirstTry.folds = {};
    FirstTry.near = {};
    FirstTry.order = {};
    FirstTry.same = {};
}

// A pass of a pocket left as one element is no pass.
void OffsetEngine::DropLonePocketElement() {
    if ((OffsetSide == osPocket || OffsetSide == osInnerPocket) && ProfOutput.size() == 1) ProfOutput.clear();
}

// Where the offset runs backwards over itself: the joined chain cut at its
// crossings, and the pieces of the extreme crossing level kept (into
// ProfWork; `pieces` takes every piece of the decomposition, `voided`
// whether a piece of the chosen level runs backwards). None where the try
// is finished here (the joined chain taken whole, a stage shown, nothing
// left).
std::optional<OffsetEngine::KeptPieces> OffsetEngine::PiecesOfExtremeLevel(ChainTryState& t, SearchShape* shapes,
                                                                           const KnownPairs& known,
                                                                           std::ptrdiff_t reversed) {
    ProfileList& chain = t.chain;
    KeptPieces kept;
    if (chain.size() == 1) {
        ProfWork = ProfOutput;
        ProfWorkTop = static_cast<int32_t>(ProfWork.size()) - 1;
        ProfWorkEmpty = false;
        return kept;
    }
    // Fold trimming found nothing to cut and met every pair that may meet
    // nowhere: where the search would cut the chain at its joints alone, it
    // is the offset, as below (the pieces, one to an element, are not read
    // then).
    if (reversed == 0 && CompDebug == stFull && wholeWhereOnlyJointsMeet && !bruteForceSearch &&
        SearchCutsOnlyAtJoints(ProfOutput, shapes, known)) {
        TakeWholeOutput(t);
        return std::nullopt;
    }
    CutIntoPieces(shapes, &known);
    // Nothing cut and nothing running backwards: the joined chain is the
    // offset.
    if (reversed == 0 && ProfOutput.size() == ProfWork.size() && CompDebug != stS2) {
        ProfWork.swap(ProfOutput);
        TakeWholeOutput(t);
        return std::nullopt;
    }
    if (CompDebug == stS2) {
        chain = ProfOutput = ColouredPieces(std::move(ProfOutput));
        return std::nullopt;
    }
    if (ProfOutput.empty()) {
        chain.clear();
        return std::nullopt;
    }
    const int32_t extreme = PieceLevels();
    if (CompDebug == stIfIdx) {
        for (ProfileElement& p : ProfOutput) p.color = p.color == extreme ? kStageWhite : kStageRed;
        chain = ProfOutput;
        return std::nullopt;
    }
    kept.voided = !KeepLevel(extreme);
    kept.pieces = std::move(ProfOutput);
    return kept;
}

// The kept pieces (in ProfWork) without their short ones, as the offset.
// The last word on a trimmed closed offset: no part of it may come nearer
// to the chain than the distance. Where the crossing levels of folded
// pieces mislead the selection (a kept piece runs backwards, or the result
// cuts into the chain or does not close into loops), the pieces are chosen
// by their distance instead; if even these cut in or make no loops, the
// offset is made once more without its folds cut out first, or with its
// short folds taken as dead, or at last its pieces bridged
// (TakeBridgedPieces).
void OffsetEngine::CheckTrimmedOffset(ChainTryState& t, KeptPieces kept, bool keptJoined) {
    DropShortPieces(ProfWork, ProfOutput);
    if (t.closedSide && CompDebug == stFull) {
        // (A level whose pieces leave a loop open: where a line touches an
        // arc, a crossing found a hair's breadth from the touch.)
        const bool voided = kept.voided || !ClosesIntoLoops(ProfOutput);
        std::optional<ProfileList> checked =
            CheckedAgainstSource(t.chain, ProfOutput, voided, kept.pieces,
                                 kept.pieces.empty() || SourceTouches || t.preTrimmed ? nullptr : &Probes);
        // Outwards something is always left: where no piece was kept, none
        // was right (the offset of a crescent whose tips lie a hair apart,
        // whose outer loop did not close across the tips).
        const bool none = !checked || (checked->empty() && OffsetSide == osOut);
        if (none && t.preTrimmed) return RetryWithoutPreTrim(t);
        if (none && (t.at.ironFolds || !HadShortFold)) return TakeBridgedPieces(t, kept.pieces);
        if (none) {
            FirstTry.metKept = keptJoined;
            return RetryWithFoldsIroned(t);
        }
        ProfOutput = std::move(*checked);
    }
    DropLonePocketElement();
    TakeOutput(t, &kept.pieces);
}

// The last resort of a closed offset whose pieces no level or distance
// closed into loops: the pieces' gaps of a hair bridged; last of all, the
// pieces cut wherever the end of one lies inside another (where an element
// only touches another, an arc tangent to a line at the arc's end, the
// exact test may find no point, and a piece runs on past the touch, partly
// nearer to the chain than the distance and partly not). Refused where
// neither serves.
void OffsetEngine::TakeBridgedPieces(ChainTryState& t, const ProfileList& pieces) {
    std::optional<ProfileList> bridged = CheckedAgainstSource(t.chain, ProfOutput, true, pieces, nullptr, true);
    if ((!bridged || bridged->empty()) && NothingBeside(t, pieces)) return;
    ProfileList cut;
    if ((!bridged || bridged->empty()) && CutAtTouchingEnds(pieces, cut))
        bridged = CheckedAgainstSource(t.chain, ProfOutput, true, cut, nullptr, true);
    if (!bridged || bridged->empty()) RefuseUntrimmed(t.chain, ProfOutput, pieces);
    ProfOutput = std::move(*bridged);
    DropLonePocketElement();
    TakeOutput(t);
}

// The joined chain, nothing cut, as the offset: checked against the chain
// whole where the chain touches itself or its folds were cut out first
// (and made once more without that where it fails); where the chain has a
// cusp, its elements chosen by their distance where one cuts in.
void OffsetEngine::TakeWholeOutput(ChainTryState& t) {
    ProfileList& chain = t.chain;
    if (t.checkWhole || t.preTrimmed) {
        std::optional<ProfileList> checked =
            CheckedAgainstSource(chain, ProfOutput, false, {}, nullptr, false, &t.outputFlat);
        if (!checked && t.preTrimmed) return RetryWithoutPreTrim(t);
        if (!checked && NothingBeside(t, ProfOutput)) return;
        if (!checked) RefuseUntrimmed(chain, ProfOutput, {});
        ProfOutput = std::move(*checked);
    } else if (t.closedSide && CompDebug == stFull && CuspInSource(chain)) {
        // At a cusp the offsets either side run into the join about its
        // tip nearly tangent, and where parts of the outline come a hair
        // from each other there (the tips of a crescent 1e-5 apart), the
        // rounding of their ends decides whether they cross, a thousand
        // times further along than it moves them: the joins about two
        // tips were kept whole, a circle of the radius about the tips,
        // uncut, cutting into both. There its elements are chosen by
        // their distance.
        if (CutInAt(ProfOutput, NearSource(chain, Abs(OffsetDist).ToDouble(), true, KeptFlat(chain)))) {
            std::optional<ProfileList> checked =
                CheckedAgainstSource(chain, ProfOutput, true, ProfOutput, nullptr, true);
            if (!checked || (checked->empty() && OffsetSide == osOut)) RefuseUntrimmed(chain, ProfOutput, {});
            ProfOutput = std::move(*checked);
        }
    }
    TakeOutput(t);
}

// ProfOutput as the offset: the chain takes it (ProfOutput keeps the
// chain's list for the next offset). Of a closed side's full offset: no
// stretch of the true offset may be missing from it, else it is refused
// naming the place; where a stretch is missing and the offset was cut into
// `pieces`, the pieces are chosen by their distance instead (where the
// outline is exactly twice the distance wide at a neck, the offset's two
// loops touch there, and the levels of the pieces left one loop out).
void OffsetEngine::TakeOutput(ChainTryState& t, const ProfileList* pieces) {
    ProfileList& into = t.chain;
    if (t.closedSide && CompDebug == stFull && !ProfOutput.empty()) {
        std::vector<FlatElement>* kept = KeptFlat(into);
        std::optional<std::pair<double, double>> at = MissedOffset(
            into, ProfOutput, OffsetDist, OffsetSide == osOut, kept, t.outputFlat.empty() ? nullptr : &t.outputFlat);
        if (at && pieces != nullptr && !pieces->empty()) {
            std::optional<ProfileList> byDistance = CheckedAgainstSource(into, ProfOutput, true, *pieces);
            if (byDistance && !byDistance->empty() &&
                !MissedOffset(into, *byDistance, OffsetDist, OffsetSide == osOut, kept)) {
                ProfOutput = std::move(*byDistance);
                at.reset();
                t.outputFlat.clear();  // (made of the list it replaced)
            }
        }
        if (at) RefuseUntrimmableAt(*at);
    }
    KeepOutputDoubles(t.outputFlat);
    t.outputFlat.clear();
    into.swap(ProfOutput);
    ProfOutput.clear();
}

// Refuses the offset, naming the point (in the engine's frame) where it
// crosses itself untrimmed.
void OffsetEngine::RefuseUntrimmableAt(const std::pair<double, double>& inEngine) const {
    const auto at = InGroup(inEngine);
    Fail(err::InvalidArgument, "The offset of a chain crosses itself near X " + CoordinateText(at.first) + " Y " +
                                   CoordinateText(at.second) + " where it cannot be trimmed");
}

// An offset that could not be trimmed into loops keeping the distance is
// refused, naming a point of it that comes nearer, else an end of it that
// closes no loop, else a point of a piece of it (`pieces`, where it was
// cut) that comes nearer.
void OffsetEngine::RefuseUntrimmed(const ProfileList& source, const ProfileList& offset,
                                   const ProfileList& pieces) const {
    const NearSource near(source, Abs(OffsetDist).ToDouble(), true, KeptFlat(source));
    if (const auto at = CutInAt(offset, near)) RefuseUntrimmableAt(*at);
    const DecPoint* loopStart = nullptr;
    for (std::size_t k = 0; k < offset.size(); ++k) {
        const DecPoint& end = offset[k].seg.p2;
        if (loopStart == nullptr) loopStart = &offset[k].seg.p1;
        if (end == *loopStart) {
            loopStart = nullptr;
            continue;
        }
        if (k + 1 == offset.size() || !(offset[k + 1].seg.p1 == end))
            RefuseUntrimmableAt({end.x.ToDouble(), end.y.ToDouble()});
    }
    if (const auto at = CutInAt(pieces, near)) RefuseUntrimmableAt(*at);
    Fail(err::InvalidArgument, "The offset of a chain crosses itself where it cannot be trimmed");
}

// Inwards, before such a refusal: where nothing lies beside the pieces
// farther from the chain than the distance, nothing is left (a strip
// exactly twice the distance wide, as the passes of a pocket leave in a
// bend of an outline whose radii differ by a whole number of steps): the
// chain and ProfOutput emptied.
bool OffsetEngine::NothingBeside(ChainTryState& t, const ProfileList& pieces) {
    if (!t.inward || pieces.empty() || RoomBesidePieces(pieces, t.chain, Abs(OffsetDist).ToDouble(), KeptFlat(t.chain)))
        return false;
    ProfOutput.clear();
    t.chain.clear();
    return true;
}

// HasCusp of the chain, closed (of the sub-path Facts holds, as it found it
// before).
bool OffsetEngine::CuspInSource(const ProfileList& source) {
    if (&source != FactsChain) return HasCusp(source, true);
    if (Facts->cusp < 0) Facts->cusp = HasCusp(source, true) ? 1 : 0;
    return Facts->cusp == 1;
}

}  // namespace morv
