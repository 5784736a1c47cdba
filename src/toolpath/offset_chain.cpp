// Offsetting one sub-path: live elements snapped and joined, and the steps from offset elements to the pieces kept.
#include "toolpath/offset_chain_internal.h"

namespace morv {

using namespace offset_detail;

namespace offset_detail {

namespace {

// Whether p and q clearly do not agree at 10 decimals, told from rough
// doubles.
bool ClearlyApartAt10(const DecPoint& p, const DecPoint& q) {
    const auto apart = [](const Decimal& a, const Decimal& b) {
        return offset_detail::ClearlyApartAt10(a.ToDoubleRough(), b.ToDoubleRough());
    };
    return apart(p.x, q.x) || apart(p.y, q.y);
}

}  // namespace

// Whether an element is without length or radius (DecEqualAt of its ends at
// kDegenerateDecimals, ZeroRadiusArc), the ends and centre clearly apart
// told first.
bool Degenerate(const ProfileElement& e) {
    static_assert(kDegenerateDecimals == 10);
    if (ClearlyApartAt10(e.seg.p1, e.seg.p2) &&
        (e.isline || (ClearlyApartAt10(e.center, e.seg.p1) && ClearlyApartAt10(e.center, e.seg.p2))))
        return false;
    return DecEqualAt(e.seg.p1, e.seg.p2, kDegenerateDecimals) || ZeroRadiusArc(e);
}

// Marks the elements without length or radius skipped and snaps every live
// element's start onto the previous live end (on a closed side also the
// first live start onto the last live end).
LiveCount SnapLiveElements(ProfileList& chain, bool closedSide) {
    // (The last live end where it lies: ends are not moved here.)
    const DecPoint* lastEnd = nullptr;
    int32_t firstLive = -1;
    bool changed = false;
    // (Whether a start moved here left its element without length or
    // radius: snapping the chain again would then skip it. Else snapping
    // again changes nothing: every other element is tested as here, and
    // every live start lies on the live end before it.)
    bool again = false;
    LiveCount n;
    const auto snap = [&](ProfileElement& e) {
        DecPoint& p = e.seg.p1;
        if (p.x.Identical(lastEnd->x) && p.y.Identical(lastEnd->y)) return;
        p = *lastEnd;
        changed = true;
        again = again || Degenerate(e);
    };
    for (std::size_t i = 0; i < chain.size(); ++i) {
        ProfileElement& e = chain[i];
        if (Degenerate(e)) {
            changed = changed || !e.skip;
            e.skip = true;
        }
        if (e.skip) continue;
        ++n.live;
        if (!e.isline) ++n.arcs;
        if (firstLive >= 0) snap(e);
        else firstLive = static_cast<int32_t>(i);
        lastEnd = &e.seg.p2;
    }
    if (closedSide && firstLive >= 0) snap(chain[static_cast<std::size_t>(firstLive)]);
    n.changed = changed;
    n.stable = !again;
    return n;
}

}  // namespace offset_detail

namespace {

// Moves an end of an arc (its start, or its end with `atEnd`) to `to`, and
// where it moves by more than the engine's tolerance at the ends of an arc
// (5e-11), turns its sweep by the angle the end moved about its centre: the
// tests of whether a point lies on the arc take its span from its start
// turned by its sweep, and a stale sweep would leave the other end that far
// off the span (an arc joined past a dead join of up to 1e-5 would miss the
// crossings near its other end).
void MoveArcEnd(ProfileElement& arc, const DecPoint& to, bool atEnd) {
    static const Decimal kTolerance(1e-11);
    DecPoint& end = atEnd ? arc.seg.p2 : arc.seg.p1;
    if (Abs(to.x - end.x) > kTolerance || Abs(to.y - end.y) > kTolerance) {
        // Counter-clockwise positive; a positive sweep turns clockwise.
        const Decimal turned = DecGetAngle(end.x, end.y, arc.center.x, arc.center.y, to.x, to.y);
        arc.sweep = atEnd ? arc.sweep - turned : arc.sweep + turned;
    }
    end = to;
}

// The live elements of the offset chain, joined, into `out`: where an
// element does not start at the end before it, a line is moved onto the arc
// it meets (an arc after an arc is moved onto the one before), and a closed
// side ends where it starts. Returns how many of them run backwards
// (counted as they are copied: the list is not read once more for it).
// Where `ironed` is given (a second try's short folds, dead in `work`, one
// flag for each element), each element joined is given its place in the
// first try's joined chain, where those folds were live, in `joinedAt`
// (made as the elements are read here, rather than in a pass of its own).
// (Made for either case on its own: the common one without the test.)
// The places of the elements changed here (each other one is its element
// of `work` as it stands) are listed in `touched`.
template <bool kIroned>
std::ptrdiff_t JoinedChainOf(const ProfileList& work, bool closedSide, ProfileList& out, const uint8_t* ironed,
                             std::vector<int32_t>* joinedAt, std::vector<int32_t>& touched) {
    touched.clear();
    out.clear();
    out.reserve(work.size());
    if constexpr (kIroned) joinedAt->reserve(work.size());
    std::ptrdiff_t reversed = 0;
    int32_t at = 0;  // (the place in the first try's joined chain)
    for (const ProfileElement& w : work) {
        if constexpr (kIroned) {
            if (*ironed++) ++at;
            else if (!w.skip) joinedAt->push_back(at++);
        }
        if (w.skip) continue;
        reversed += w.compsw;
        out.push_back(w);
        if (out.size() < 2) continue;
        ProfileElement& cur = out.back();
        ProfileElement& prev = out[out.size() - 2];
        if (prev.seg.p2 == cur.seg.p1) continue;
        const auto k = static_cast<int32_t>(out.size()) - 1;
        if (cur.isline) cur.seg.p1 = prev.seg.p2, touched.push_back(k);
        else if (prev.isline) prev.seg.p2 = cur.seg.p1, touched.push_back(k - 1);
        else {
            if (cur.sweepDue) SettleSweep(cur);
            MoveArcEnd(cur, prev.seg.p2, false);
            touched.push_back(k);
        }
    }
    if (closedSide && !out.empty() && !(out.back().seg.p2 == out.front().seg.p1)) {
        touched.push_back(static_cast<int32_t>(out.size()) - 1);
        if (out.back().isline) {
            out.back().seg.p2 = out.front().seg.p1;
        } else {
            if (out.back().sweepDue) SettleSweep(out.back());
            MoveArcEnd(out.back(), out.front().seg.p1, true);
        }
    }
    return reversed;
}

std::ptrdiff_t JoinedChain(const ProfileList& work, bool closedSide, ProfileList& out, std::vector<int32_t>& touched,
                           const uint8_t* ironed = nullptr, std::vector<int32_t>* joinedAt = nullptr) {
    return ironed != nullptr ? JoinedChainOf<true>(work, closedSide, out, ironed, joinedAt, touched)
                             : JoinedChainOf<false>(work, closedSide, out, nullptr, nullptr, touched);
}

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
    if (LastOutput == nullptr) LastOutput = {new OutputDoubles{}, [](OutputDoubles* o) { delete o; }};
    LastOutput->list.clear();  // (then copied into the room kept, not assigned element by element)
    LastOutput->list = ProfOutput;
    LastOutput->flat.swap(flat);
}

void OffsetEngine::OffsetChain(ProfileList& chain) {
    MORV_TRACE("OffsetChain");
    if (LastOutput != nullptr) LastOutput->list.clear(), LastOutput->flat.clear();
    const int32_t snappedLive = std::exchange(SnappedLive, -1), snappedArcs = SnappedArcs;
    // The result changes places with the chain, whose list ProfOutput keeps
    // for the next offset.
    const bool closedSide = OffsetSide < osLeft;
    // (Of a closed side's full offset: no stretch of the true offset
    // missing from it, else it fails naming the place.)
    const auto refuseAt = [this](const std::pair<double, double>& inEngine) {
        const auto at = InGroup(inEngine);
        Fail(err::InvalidArgument, "The offset of a chain crosses itself near X " + CoordinateText(at.first) +
                                       " Y " + CoordinateText(at.second) + " where it cannot be trimmed");
    };
    // (Where a stretch is missing and the offset was cut into `pieces`, the
    // pieces are chosen by their distance instead: where the outline is
    // exactly twice the distance wide at a neck, the offset's two loops
    // touch there, and the levels of the pieces left one loop out.)
    // (`outputFlat`, where not empty: ProfOutput's cutting elements as
    // CutInAt leaves them, made checking it.)
    std::vector<FlatElement> outputFlat;
    const auto takeOutput = [&](ProfileList& into, const ProfileList* pieces = nullptr) {
        if (closedSide && CompDebug == stFull && !ProfOutput.empty()) {
            std::vector<FlatElement>* kept = KeptFlat(into);
            std::optional<std::pair<double, double>> at = MissedOffset(
                into, ProfOutput, OffsetDist, OffsetSide == osOut, kept, outputFlat.empty() ? nullptr : &outputFlat);
            if (at && pieces != nullptr && !pieces->empty()) {
                std::optional<ProfileList> byDistance = CheckedAgainstSource(into, ProfOutput, true, *pieces);
                if (byDistance && !byDistance->empty() &&
                    !MissedOffset(into, *byDistance, OffsetDist, OffsetSide == osOut, kept)) {
                    ProfOutput = std::move(*byDistance);
                    at.reset();
                    outputFlat.clear();  // (made of the list it replaced)
                }
            }
            if (at) refuseAt(*at);
        }
        KeepOutputDoubles(outputFlat);
        outputFlat.clear();
        into.swap(ProfOutput);
        ProfOutput.clear();
    };
    // An offset that could not be trimmed into loops keeping the distance is
    // refused, naming a point of it that comes nearer, else an end of it
    // that closes no loop, else a point of a piece of it (`pieces`, where
    // it was cut) that comes nearer.
    const auto refuseUntrimmed = [&](const ProfileList& source, const ProfileList& offset, const ProfileList& pieces) {
        const NearSource near(source, Abs(OffsetDist).ToDouble(), true, KeptFlat(source));
        if (const auto at = CutInAt(offset, near)) refuseAt(*at);
        const DecPoint* loopStart = nullptr;
        for (std::size_t k = 0; k < offset.size(); ++k) {
            const DecPoint& end = offset[k].seg.p2;
            if (loopStart == nullptr) loopStart = &offset[k].seg.p1;
            if (end == *loopStart) {
                loopStart = nullptr;
                continue;
            }
            if (k + 1 == offset.size() || !(offset[k + 1].seg.p1 == end))
                refuseAt({end.x.ToDouble(), end.y.ToDouble()});
        }
        if (const auto at = CutInAt(pieces, near)) refuseAt(*at);
        Fail(err::InvalidArgument, "The offset of a chain crosses itself where it cannot be trimmed");
    };
    const bool inward = OffsetSide == osIn || OffsetSide == osPocket || OffsetSide == osInnerPocket;
    // Inwards, before such a refusal: where nothing lies beside the pieces
    // farther from the chain than the distance, nothing is left (a strip
    // exactly twice the distance wide, as the passes of a pocket leave in a
    // bend of an outline whose radii differ by a whole number of steps).
    const auto nothingBeside = [&](ProfileList& source, const ProfileList& pieces) {
        if (!inward || pieces.empty() || RoomBesidePieces(pieces, source, Abs(OffsetDist).ToDouble(), KeptFlat(source)))
            return false;
        ProfOutput.clear();
        source.clear();
        return true;
    };
    // An offset taken as it stands, with nothing cut, keeps the distance
    // from a chain that does not touch itself; from one that does, it may
    // not (the offset of a slit running into the outline lies inside it,
    // crossing nothing): there the whole of it is tried, and where it comes
    // nearer, no loops of it are known to do better.
    const bool checkWhole = closedSide && CompDebug == stFull && SourceTouches;
    // Once more without cutting folds out first: where the offset so made
    // does not keep the distance.
    // (A switch set for the run once more, cleared however it ends.)
    struct SetFor {
        bool& flag;
        explicit SetFor(bool& f) : flag(f) { flag = true; }
        ~SetFor() { flag = false; }
    };
    // (Where snapping left the chain as it was, the run once more takes its
    // counts: the chain is not changed before any of these runs.)
    LiveCount snapped;
    const auto snappedAsItWas = [&] {
        if (!snapped.changed || snapped.stable) SnappedLive = snapped.live, SnappedArcs = snapped.arcs;
    };
    const auto withoutPreTrim = [&] {
        SetFor noPreTrim(NoFoldPreTrim);
        PreTrimmedFolds = false;
        snappedAsItWas();
        OffsetChain(chain);
    };
    // Once more with the short backward joins taken as dead: where the
    // offsets beside them folded back over each other without crossing,
    // nothing cut the folds out.
    const auto withFoldsIroned = [&] {
        if (IronFolds || !HadShortFold) Fail(err::InvalidArgument, "The offset of a chain crosses itself where it cannot be trimmed");
        SetFor ironed(IronFolds);
        snappedAsItWas();
        OffsetChain(chain);
    };
    // (Of the sub-path Facts holds, as it found it before.)
    const auto cuspInSource = [this](const ProfileList& source) {
        if (&source != FactsChain) return HasCusp(source, true);
        if (Facts->cusp < 0) Facts->cusp = HasCusp(source, true) ? 1 : 0;
        return Facts->cusp == 1;
    };
    const auto takeWholeOutput = [&](ProfileList& into) {
        if (checkWhole || PreTrimmedFolds) {
            std::optional<ProfileList> checked =
                CheckedAgainstSource(into, ProfOutput, false, {}, nullptr, false, &outputFlat);
            if (!checked && PreTrimmedFolds) return withoutPreTrim();
            if (!checked && nothingBeside(into, ProfOutput)) return;
            if (!checked) refuseUntrimmed(into, ProfOutput, {});
            ProfOutput = std::move(*checked);
        } else if (closedSide && CompDebug == stFull && cuspInSource(into)) {
            // At a cusp the offsets either side run into the join about its
            // tip nearly tangent, and where parts of the outline come a hair
            // from each other there (the tips of a crescent 1e-5 apart), the
            // rounding of their ends decides whether they cross, a thousand
            // times further along than it moves them: the joins about two
            // tips were kept whole, a circle of the radius about the tips,
            // uncut, cutting into both. There its elements are chosen by
            // their distance.
            if (CutInAt(ProfOutput, NearSource(into, Abs(OffsetDist).ToDouble(), true, KeptFlat(into)))) {
                std::optional<ProfileList> checked = CheckedAgainstSource(into, ProfOutput, true, ProfOutput, nullptr, true);
                if (!checked || (checked->empty() && OffsetSide == osOut)) refuseUntrimmed(into, ProfOutput, {});
                ProfOutput = std::move(*checked);
            }
        }
        takeOutput(into);
    };
    // The sub-path as it was checked, snapped as before where that is known.
    const bool fromFacts = std::exchange(OffsetsFacts, false) && Facts != nullptr && closedSide;
    LiveCount n;
    const auto factsSnapped = [&] { return fromFacts && (Facts->snapped || Facts->snappedAsChecked); };
    if (factsSnapped()) {
        chain = Facts->snappedAsChecked ? Facts->chain : *Facts->snapped;
        n = {Facts->live, Facts->arcs};
        snapped = {n.live, n.arcs, true, Facts->snapStable};
    } else {
        n = snappedLive >= 0 ? LiveCount{snappedLive, snappedArcs, false} : SnapLiveElements(chain, closedSide);
        snapped = n;
        if (fromFacts && chain.size() <= kKeptSnapped) {
            // (A sub-path the check found live as it stands is the one the
            // facts hold: not copied again.)
            if (snappedLive >= 0) Facts->snappedAsChecked = true;
            else Facts->snapped = chain;
            Facts->live = n.live, Facts->arcs = n.arcs;
            Facts->snapStable = !n.changed || n.stable;
            Facts->units.assign(chain.size(), ElementUnits{});
        }
    }
    Units = factsSnapped() ? Facts->units.data() : nullptr;
    // (Until it returns or throws.)
    struct FactsChainSet {
        const ProfileList*& set;
        ~FactsChainSet() { set = nullptr; }
    } factsChain{FactsChain = factsSnapped() ? &chain : nullptr};
    // A second try with short folds taken as dead, of the chain the first
    // try offset (snapped as it was): the first try found room inside it,
    // and its offset elements are these but for the short folds, now dead.
    const bool fromFirstTry = IronFolds && std::exchange(FirstTry.kept, false) && n.live == FirstTry.live &&
                              n.arcs == FirstTry.arcs;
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
    if (!(fromFirstTry && FlatChain == &chain)) FlatChain = &chain, ChainFlat = FactsChain == &chain ? &Facts->flat : &flat;
    if (!fromFirstTry &&
        ((inward && n.arcs == 0 && n.live < 3) ||
         (inward && CompDebug == stFull && NoRoomInside(chain, Abs(OffsetDist), SourceSimple && narrowStripsExactly,
                                                  fromFacts ? &Facts->room : nullptr, KeptFlat(chain))))) {
        ProfWorkTop = 0;
        ProfWorkEmpty = true;
        StartSaved = false;
        JoinNext = false;
        ProfWork.clear();
        chain.clear();
        ProfOutput.clear();
        return;
    }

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
    } defer{DeferFoldSweeps = foldSweepsLater && closedSide && CompDebug == stFull && (n.arcs == 0 || inward)};
    std::vector<uint8_t> ironed;  // (of a second try whose first's meetings are kept: its short folds)
    if (fromFirstTry) {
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
        // (Listed as the chain is joined below: JoinedChain.)
        FirstTry.joinedAt.clear();
        if (FirstTry.metKept) {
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
    } else {
        OffsetElements(chain);
    }
    DeferFoldSweeps = false;
    Units = nullptr;
    // (The joined elements that joining changed: those of a first try are
    // kept with it, as its joined chain is kept as joined.)
    std::vector<int32_t> touched;
    auto reversed = JoinedChain(ProfWork, closedSide, ProfOutput, fromFirstTry ? touched : FirstTry.touched,
                                ironed.empty() ? nullptr : ironed.data(), &FirstTry.joinedAt);
    // The offset elements of a first try with short folds, kept for a second
    // try that takes them as dead (nothing reads them here once joined:
    // every later step fills ProfWork before it reads it).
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
    if (FirstTry.kept) {
        FirstTry.work.swap(ProfWork);
        ProfWork.clear();
        ProfWorkTop = 0;
        ProfWorkEmpty = true;
        FirstTry.shortFolds = ShortFoldsAt;
        FirstTry.live = n.live, FirstTry.arcs = n.arcs;
    }
    // A long offset of lines: its folds cut out first, where they can be.
    PreTrimmedFolds = false;
    if (closedSide && CompDebug == stFull && !NoFoldPreTrim && n.arcs == 0 && reversed > 0 &&
        ProfOutput.size() >= kPreTrimFrom) {
        const LazyNearSource near(chain, Abs(OffsetDist).ToDouble(), KeptFlat(chain));
        bool nothing = false;
        PreTrimmedFolds = PreTrimFolds(ProfOutput, nothing, near);
        if (PreTrimmedFolds && !fromFirstTry) FirstTry.touchedKnown = false;
        if (nothing) {
            ProfOutput.clear();
            chain.clear();
            return;
        }
    }
    if (PreTrimmedFolds)
        reversed = std::count_if(ProfOutput.begin(), ProfOutput.end(), [](const ProfileElement& e) { return e.compsw; });
    // The shapes of the joined chain's elements, for every test of which of
    // them may meet (up to the search): the chain stays as it is until the
    // search has run.
    ShortOrLong<SearchShape, kFewShapes> shapes(CompDebug == stS1 ? 0 : ProfOutput.size());
    // (On the second try, an element the same to the digit as the one it
    // was on the first takes that one's shape.)
    const bool shapedBefore = fromFirstTry && FirstTry.metKept && FirstTry.joinedAt.size() == ProfOutput.size() &&
                              !FirstTry.shapes.empty() && FirstTry.shapes.size() == FirstTry.joined.size();
    // (Which are the same is kept for fold trimming.) Where neither try's
    // joining changed an element, both are its offset element as it stands
    // (the same list: but for the short folds, taken as dead here, each
    // element is as it was there; every short fold was joined there where
    // as many elements were joined there as are counted here), the same
    // without a comparison.
    if (CompDebug != stS1 && shapedBefore) {
        FirstTry.same.assign(ProfOutput.size(), 0);
        std::vector<uint8_t> changedNow, changedThen;
        const bool untouchedSame =
            FirstTry.touchedKnown &&
            FirstTry.joinedAt.size() + static_cast<std::size_t>(std::count(ironed.begin(), ironed.end(), 1)) ==
                FirstTry.joined.size();
        if (untouchedSame) {
            changedNow.assign(ProfOutput.size(), 0), changedThen.assign(FirstTry.joined.size(), 0);
            for (const int32_t k : touched) changedNow[static_cast<std::size_t>(k)] = 1;
            for (const int32_t k : FirstTry.touched) changedThen[static_cast<std::size_t>(k)] = 1;
        }
        for (std::size_t k = 0; k < ProfOutput.size(); ++k) {
            const auto was = static_cast<std::size_t>(FirstTry.joinedAt[k]);
            if (was < FirstTry.joined.size() &&
                ((untouchedSame && !changedNow[k] && !changedThen[was]) ||
                 SameToTheDigit(ProfOutput[k], FirstTry.joined[was]))) {
                shapes[k] = FirstTry.shapes[was];
                FirstTry.same[k] = 1;
            } else {
                MakeShapeAt(ProfOutput, k, shapes.data());
            }
        }
    } else if (CompDebug != stS1) {
        MakeShapes(ProfOutput, shapes.data());
    }
    // The shapes of joins made before their sweeps (MakeShapes takes them
    // from their ends), made again once the sweeps are known.
    const auto settleShapes = [&] {
        for (std::size_t k = 0; k < ProfOutput.size(); ++k) {
            if (!ProfOutput[k].sweepDue) continue;
            SettleSweep(ProfOutput[k]);
            MakeShapeAt(ProfOutput, k, shapes.data());
        }
    };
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
        takeWholeOutput(chain);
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
    // The joined chain and its shapes as fold trimming left them, for the
    // second try.
    const auto keepJoined = [&] {
        shapes.MoveInto(FirstTry.shapes, ProfOutput.size());
        FirstTry.joined.swap(ProfOutput);
    };
    UnmetShortFolds = false;
    const bool trimmed =
        trimsFolds && TrimFolds(chain, shapes.data(), &known, reversed == 0 ? &mayMeet : nullptr);
    // (What the first try met serves its second try's fold trimming alone:
    // let go of.)
    if (fromFirstTry && FirstTry.metKept) {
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
    if (trimmed) {
        if ((OffsetSide == osPocket || OffsetSide == osInnerPocket) && ProfOutput.size() == 1) ProfOutput.clear();
        takeOutput(chain);
        return;
    }
    if (NearEndShortFold && nearEndFoldsIroned && !NoNearEndShortcut && !PreTrimmedFolds) {
        // (A refusal of that try is no answer yet: the first try then goes
        // on through the search, as without the shortcut.)
        const ProfileList asGiven = chain;
        try {
            FirstTry.metKept = FirstTry.kept;
            if (FirstTry.metKept) keepJoined();
            return withFoldsIroned();
        } catch (const MorvError& e) {
            if (e.Number() != err::InvalidArgument) throw;
        }
        SetFor searched(NoNearEndShortcut);
        chain = asGiven;
        FirstTry = {};
        snappedAsItWas();
        OffsetChain(chain);
        return;
    }
    if (UnmetShortFolds && !PreTrimmedFolds) {
        // (The joined chain the meetings found here refer to, for the
        // second try's fold trimming.)
        FirstTry.metKept = FirstTry.kept;
        if (FirstTry.metKept) keepJoined();
        return withFoldsIroned();
    }
    // (Where the search of the whole chain fails to close its pieces into
    // loops and the offset is tried again so: the joined chain as fold
    // trimming met its pairs, kept aside.)
    const bool keptJoined = FirstTry.kept && !FirstTry.met.empty();
    if (keptJoined) FirstTry.joined = ProfOutput;

    settleShapes();

    // Where the offset runs backwards over itself: the pieces between its
    // crossings, of which those of the extreme crossing level are kept.
    bool voided = false;  // a piece of the chosen level runs backwards
    ProfileList pieces;   // every piece of the decomposition
    if (chain.size() != 1) {
        // Fold trimming found nothing to cut and met every pair that may
        // meet nowhere: where the search would cut the chain at its joints
        // alone, it is the offset, as below (the pieces, one to an element,
        // are not read then).
        if (reversed == 0 && CompDebug == stFull && wholeWhereOnlyJointsMeet && !bruteForceSearch &&
            SearchCutsOnlyAtJoints(ProfOutput, shapes.data(), known)) {
            takeWholeOutput(chain);
            return;
        }
        CutIntoPieces(shapes.data(), &known);
        // Nothing cut and nothing running backwards: the joined chain is
        // the offset.
        if (reversed == 0 && ProfOutput.size() == ProfWork.size() && CompDebug != stS2) {
            ProfWork.swap(ProfOutput);
            takeWholeOutput(chain);
            return;
        }
        if (CompDebug == stS2) {
            chain = ProfOutput = ColouredPieces(std::move(ProfOutput));
            return;
        }
        if (ProfOutput.empty()) {
            chain.clear();
            return;
        }
        const int32_t extreme = PieceLevels();
        if (CompDebug == stIfIdx) {
            for (ProfileElement& p : ProfOutput) p.color = p.color == extreme ? kStageWhite : kStageRed;
            chain = ProfOutput;
            return;
        }
        voided = !KeepLevel(extreme);
        pieces = std::move(ProfOutput);
    } else {
        ProfWork = ProfOutput;
        ProfWorkTop = static_cast<int32_t>(ProfWork.size()) - 1;
        ProfWorkEmpty = false;
    }

    DropShortPieces(ProfWork, ProfOutput);
    // The last word on a trimmed closed offset: no part of it may come nearer
    // to the chain than the distance. Where the crossing levels of folded
    // pieces mislead the selection (a kept piece runs backwards, or the
    // result cuts into the chain or does not close into loops), the pieces
    // are chosen by their distance instead; if even these cut in or make no
    // loops, the offset fails rather than cut into the part.
    if (closedSide && CompDebug == stFull) {
        // (A level whose pieces leave a loop open: where a line touches an
        // arc, a crossing found a hair's breadth from the touch.)
        voided = voided || !ClosesIntoLoops(ProfOutput);
        std::optional<ProfileList> checked =
            CheckedAgainstSource(chain, ProfOutput, voided, pieces,
                                 pieces.empty() || SourceTouches || PreTrimmedFolds ? nullptr : &Probes);
        // Outwards something is always left: where no piece was kept, none
        // was right (the offset of a crescent whose tips lie a hair apart,
        // whose outer loop did not close across the tips).
        const bool none = !checked || (checked->empty() && OffsetSide == osOut);
        if (none && PreTrimmedFolds) return withoutPreTrim();
        if (none) {
            if (IronFolds || !HadShortFold) {
                // Last, with the pieces' gaps of a hair bridged.
                std::optional<ProfileList> bridged = CheckedAgainstSource(chain, ProfOutput, true, pieces, nullptr, true);
                if ((!bridged || bridged->empty()) && nothingBeside(chain, pieces)) return;
                // Last of all, with the pieces cut wherever the end of one
                // lies inside another: where an element only touches another
                // (an arc tangent to a line at the arc's end), the exact test
                // may find no point, and a piece runs on past the touch,
                // partly nearer to the chain than the distance and partly not.
                ProfileList cut;
                if ((!bridged || bridged->empty()) && CutAtTouchingEnds(pieces, cut))
                    bridged = CheckedAgainstSource(chain, ProfOutput, true, cut, nullptr, true);
                if (!bridged || bridged->empty()) refuseUntrimmed(chain, ProfOutput, pieces);
                ProfOutput = std::move(*bridged);
                if ((OffsetSide == osPocket || OffsetSide == osInnerPocket) && ProfOutput.size() == 1) ProfOutput.clear();
                return takeOutput(chain);
            }
            FirstTry.metKept = keptJoined;
            return withFoldsIroned();
        }
        ProfOutput = std::move(*checked);
    }
    if ((OffsetSide == osPocket || OffsetSide == osInnerPocket) && ProfOutput.size() == 1) ProfOutput.clear();
    takeOutput(chain, &pieces);
}

}  // namespace morv
