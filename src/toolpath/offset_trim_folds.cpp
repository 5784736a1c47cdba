// Fold trimming: the folds of a joined chain cut out where they are alone, each at the crossing of
// its sides, as cutting the chain at its crossings and keeping the extreme level would.
#include <memory>

#include "toolpath/offset_chain_internal.h"

namespace morv {

using namespace offset_detail;

namespace {

// Whether a chain running along `before` and turning at (px, py), where it
// crosses `after`, onto `after` turns clearly (the sine of the turn beyond
// a thousandth) to the right for a positive distance (`leftward` false),
// to the left for a negative one: as it turns where the two sides of a fold
// cross, the fold between them. The directions in double: a line's from its
// exact run, an arc's square to the run from its centre to the point, each
// far within that of its exact direction. (Where an arc's radius is no
// more than a millionth of the coordinates, nothing is told.)
bool TurnsAsAFold(const ProfileElement& before, const ProfileElement& after, double px, double py, bool leftward) {
    const auto travel = [&](const ProfileElement& e, double& tx, double& ty) {
        if (e.isline) {
            tx = (e.seg.p2.x - e.seg.p1.x).ToDouble(), ty = (e.seg.p2.y - e.seg.p1.y).ToDouble();
            return true;
        }
        const double cx = e.center.x.ToDouble(), cy = e.center.y.ToDouble();
        const double rx = px - cx, ry = py - cy;
        if (!(std::hypot(rx, ry) > 1e-6 * (1 + std::fabs(px) + std::fabs(py) + std::fabs(cx) + std::fabs(cy))))
            return false;
        // Positive sweeps run clockwise.
        if (e.sweep > 0) tx = ry, ty = -rx;
        else tx = -ry, ty = rx;
        return true;
    };
    double ax = 0, ay = 0, bx = 0, by = 0;
    if (!travel(before, ax, ay) || !travel(after, bx, by)) return false;
    const double cross = ax * by - ay * bx;
    if (!(std::fabs(cross) > 1e-3 * std::hypot(ax, ay) * std::hypot(bx, by))) return false;
    return (cross > 0) == leftward;
}

// Whether position a lies before b along an arc: a < b as NumSlot orders
// them (in Decimal where either is one), inlined wherever it is asked.
[[gnu::always_inline]] inline bool AlongBefore(const NumSlot& a, const NumSlot& b) {
    return a.IsDecimal() || b.IsDecimal() ? a.AsDecimal() < b.AsDecimal() : a.AsDouble() < b.AsDouble();
}

// Where two elements cross to cut out what lies between them: the fold
// between the two on either side of it, or a run of elements holding folds
// between two that come together across it (a lobe). `before` is cut at its
// end, `after` at its start; the position of the point along each of them.
struct FoldCut {
    DecPoint at;
    NumSlot alongBefore, alongAfter;
    int32_t before = 0, after = 0;
    bool arcBefore = false, arcAfter = false;
    double roughX = 0, roughY = 0;                   // the rough doubles of `at` (told as it is placed)
    int32_t met = -1;                                // the place in FirstTry.met of the meeting it cuts at
    bool turnedBefore = false, turnedAfter = false;  // alongBefore, alongAfter made
};

// Of every element: the cuts at its start and at its end (-1 for none) and
// whether a lobe leaves it out.
struct FoldMark {
    int32_t cutAtStart, cutAtEnd;
    bool dropped;
};

}  // namespace

// One fold trimming of the joined chain in ProfOutput (TrimFolds), step by
// step: its folds marked, the pairs that may meet away from the joints
// listed, the lobes and the folds cut where their sides cross, the cuts
// placed along the arcs they cut, and what keeping the level leaves made.
// On a first try that may be tried again with short folds taken as dead,
// what it meets and cuts is kept (FirstTry); on that second try, taken over
// where the elements are the same to the digit. (Its steps are defined
// here, in the class, where each is inlined as the lambdas it was made of
// were.)
class OffsetEngine::FoldTrimming {
public:
    FoldTrimming(OffsetEngine& en, const SearchShape* joinedShapes, KnownPairs* pairs)
        : en_(en),
          out_(en.ProfOutput),
          first_(en.FirstTry),
          n_(out_.size()),
          shapes_(joinedShapes),
          pairs_(pairs),
          folds_(n_),
          marks_(n_),
          fromFirst_(en.IronFolds && first_.metKept && first_.joinedAt.size() == n_),
          sameTold_(first_.same.size() == n_) {}

    // The folds (the elements running backwards); false where one lies next
    // to another.
    bool MarkFolds() {
        std::fill_n(folds_.data(), n_, uint8_t{0});
        for (std::size_t k = 0; k < n_; ++k) {
            if (!out_[k].compsw) continue;
            if (out_[(k + n_ - 1) % n_].compsw || out_[(k + 1) % n_].compsw) return false;
            folds_[k] = 1;
            ++foldCount_;
        }
        return true;
    }

    // Nothing else may meet: pairs that come near (mostly the two sides of a
    // join too short to keep them apart) are tested as the search tests
    // them, and must meet nowhere, but for lobes. Lists the pairs that may
    // meet away from the joints (`listed`, where given and the chain has no
    // folds, as MayMeetAwayFromJoints listed them); whether any may.
    // (A first try that may be tried again so keeps them, its folds and the
    // order of the boxes; a second takes over what it may of them.)
    bool ListNearPairs(std::vector<std::pair<int32_t, int32_t>>* listed) {
        const bool given = listed != nullptr && foldCount_ == 0;
        if (given) near_.swap(*listed);
        std::optional<bool> mayMeetAgain;
        if (!given && en_.IronFolds && first_.metKept && first_.joinedAt.size() == n_ && shapes_ != nullptr &&
            first_.shapes.size() == first_.joined.size() && first_.folds.size() == first_.joined.size() &&
            first_.order.size() == first_.joined.size())
            mayMeetAgain = MayMeetAwayFromJointsAgain(
                out_, folds_.data(), shapes_, first_.joinedAt,
                {first_.shapes.data(), first_.folds.data(), first_.joined.size(), &first_.near, &first_.order,
                 first_.same.size() == n_ ? first_.same.data() : nullptr},
                near_);
        const bool mayMeet = given          ? !near_.empty()
                             : mayMeetAgain ? *mayMeetAgain
                                            : MayMeetAwayFromJoints(out_, true, folds_.data(), &near_, shapes_,
                                                                    first_.kept ? &first_.order : nullptr);
        if (first_.kept && !given) {
            first_.near = near_;
            first_.folds.assign(folds_.data(), folds_.data() + n_);
        }
        return mayMeet;
    }

    // Where fold trimming gives up, the search that follows takes over what
    // it learnt of its pairs, and the meetings of the pairs tested (in
    // `met`, as they were tested). False, for TrimFolds to return.
    bool GiveUp() {
        if (pairs_ != nullptr) {
            pairs_->mayMeet = std::move(near_);
            pairs_->folds.assign(folds_.data(), folds_.data() + n_);
            pairs_->known = true;
        }
        return false;
    }

    // Each pair that may meet (where any may) tested: neighbours may meet
    // only at their joint; two elements that are no neighbours and no folds,
    // crossing once where the chain turns as at a fold, cut out the lobe
    // between them, which must hold a fold. False where a pair meets
    // otherwise.
    bool CutLobes(bool mayMeet) {
        const auto last = static_cast<int32_t>(n_) - 1;
        std::fill_n(marks_.data(), n_, FoldMark{-1, -1, false});
        // (At most one cut for every fold: a lobe leaves out at least one.
        // Room for them is reserved, not filled: each is written as it is
        // found, at cuts_[cutCount_], which the cuts found so far precede.)
        cuts_.reserve(foldCount_);
        // (A meeting is kept for every pair tested here and in CutFolds at
        // most.)
        if (first_.kept) first_.met.reserve(first_.met.size() + near_.size() + foldCount_);
        for (std::size_t k = 0; mayMeet && k < near_.size(); ++k) {
            const auto [a, b] = near_[k];
            DecPoint p1, p2;
            const int16_t found = Meet(a, b, p1, p2);
            if (pairs_ != nullptr) pairs_->met.push_back({a, b, found, p1, p2});
            if (found == 0) continue;
            // Neighbours here meet at an angle (an arc between them collapsed
            // to a point): where they meet only at their joint, they meet
            // nowhere else.
            if (b == a + 1 || (a == 0 && b == last)) {
                const DecPoint& joint = b == a + 1 ? out_[static_cast<std::size_t>(a)].seg.p2 : out_[0].seg.p1;
                if (AtJoint(p1, joint) && (found == 1 || AtJoint(p2, joint))) continue;
                return false;
            }
            // Two elements that are no neighbours and no folds, crossing once:
            // the chain runs from one of them (`before`) on through a lobe
            // back to the crossing and on along the other (`after`). Where it
            // turns at the crossing from `before` onto `after` as it turns
            // where the sides of a fold cross, the pieces of the lobe lie on
            // the level next to the rest, beyond the extreme one, as a fold's
            // do: the lobe, holding a fold, is cut out as a fold is.
            if (found != 1 || folds_[static_cast<std::size_t>(a)] || folds_[static_cast<std::size_t>(b)] ||
                cutCount_ == foldCount_)
                return false;
            const ProfileElement& ea = out_[static_cast<std::size_t>(a)];
            const ProfileElement& eb = out_[static_cast<std::size_t>(b)];
            const double px = p1.x.ToDouble(), py = p1.y.ToDouble();
            const bool leftward = en_.OffsetDist.IsNegative();
            const bool forward = TurnsAsAFold(ea, eb, px, py, leftward);
            if (!forward && !TurnsAsAFold(eb, ea, px, py, leftward)) return false;
            const int32_t before = forward ? a : b, after = forward ? b : a;
            bool holdsFold = false;
            for (int32_t e = (before + 1) % static_cast<int32_t>(n_); e != after;
                 e = (e + 1) % static_cast<int32_t>(n_)) {
                FoldMark& mark = marks_[static_cast<std::size_t>(e)];
                if (mark.dropped) return false;
                mark.dropped = true;
                holdsFold = holdsFold || folds_[static_cast<std::size_t>(e)];
            }
            if (!holdsFold) return false;
            cuts_.push_back(FoldCut{p1, {}, {}, before, after});
            cuts_[cutCount_].met = lastMet_;
            if (!Placed(cuts_[cutCount_++])) return false;
        }
        // (Every lobe is known: what each leaves out too.)
        for (std::size_t c = 0; c < cutCount_; ++c)
            if (!Marked(c)) return false;
        return true;
    }

    // Each fold outside a lobe: its sides cross once, where it is cut. Each
    // fold inside one: its sides meet nowhere (the lobe holds no crossing
    // but its own). A short fold outside a lobe whose sides meet nowhere is
    // left uncut (UnmetShortFolds). False where a fold is none of these, or
    // nothing is cut; where the cut of a short fold lies a hair from an end
    // of its sides, NearEndShortFold tells so.
    bool CutFolds() {
        // (Each cut copied from a fresh one: value-initialised, it is cleared
        // by a string store, slow to start.)
        static const FoldCut kFreshCut{};
        for (std::size_t k = 0; k < n_; ++k) {
            if (!folds_[k]) continue;
            const auto a = static_cast<int32_t>((k + n_ - 1) % n_), b = static_cast<int32_t>((k + 1) % n_);
            DecPoint x, other;
            const int16_t found = Meet(std::min(a, b), std::max(a, b), x, other);
            if (marks_[k].dropped) {
                if (found != 0) return false;
                continue;
            }
            if (found == 0 && !en_.IronFolds && ShortFold(out_[k])) {
                unmet_.push_back(k);
                continue;
            }
            if (found != 1 || cutCount_ == foldCount_) return false;
            FoldCut& cut = cuts_.emplace_back(kFreshCut);  // (cuts_[cutCount_])
            cut.at = x, cut.before = a, cut.after = b;
            cut.met = lastMet_;
            if (!Marked(cutCount_)) return false;
            // (Where the first try placed the same cut, as it placed it: the
            // same elements to the digit, the same point, the same shapes. A
            // first try that may be tried again so keeps each placed cut.)
            if (const FirstTryWork::CutFacts* kept = KeptOf(cut); kept != nullptr && kept->placed) {
                cut.roughX = kept->roughX, cut.roughY = kept->roughY;
                cut.arcBefore = !out_[static_cast<std::size_t>(a)].isline;
                cut.arcAfter = !out_[static_cast<std::size_t>(b)].isline;
            } else if (!Placed(cut)) {
                en_.NearEndShortFold = !en_.IronFolds && ShortFold(out_[k]);
                return false;
            } else if (FirstTryWork::CutFacts* keep = KeepFor(cut)) {
                keep->placed = true, keep->roughX = cut.roughX, keep->roughY = cut.roughY;
            }
            ++cutCount_;
        }
        return cutCount_ != 0;
    }

    // Where each cut lies along the arcs it cuts. (Where the first try cut
    // the same elements at the same point, as it found it: a first try
    // keeps them where it left short folds unmet, as goes before a second.)
    // (Every cut was placed clearly inside both elements, more than 1e-9
    // from each of their ends: PositionAlong's tests of the ends would find
    // neither.)
    void PlaceAlongArcs() {
        for (std::size_t c = 0; c < cutCount_; ++c) {
            FoldCut& cut = cuts_[c];
            if (!cut.arcBefore && !cut.arcAfter) continue;
            if (const FirstTryWork::CutFacts* kept = KeptOf(cut); kept != nullptr && kept->along >= 0) {
                const auto& [before, after] = first_.alongs[static_cast<std::size_t>(kept->along)];
                cut.alongBefore = before, cut.alongAfter = after;
                cut.turnedBefore = cut.turnedAfter = true;
                continue;
            }
            if (cut.arcBefore && !cut.turnedBefore) {
                if (marks_[static_cast<std::size_t>(cut.before)].cutAtStart >= 0) TurnAlongBoth(cut.before);
                else cut.alongBefore = TurnAlongArc(out_[static_cast<std::size_t>(cut.before)], cut.at);
            }
            if (cut.arcAfter && !cut.turnedAfter) {
                if (marks_[static_cast<std::size_t>(cut.after)].cutAtEnd >= 0) TurnAlongBoth(cut.after);
                else cut.alongAfter = TurnAlongArc(out_[static_cast<std::size_t>(cut.after)], cut.at);
            }
            if (FirstTryWork::CutFacts* keep = unmet_.empty() ? nullptr : KeepFor(cut)) {
                keep->along = static_cast<int32_t>(first_.alongs.size());
                first_.alongs.emplace_back(cut.alongBefore, cut.alongAfter);
            }
        }
    }

    // Whether a short fold was left uncut, its sides meeting nowhere.
    bool LeftShortFoldsUnmet() const { return !unmet_.empty(); }

    // A short fold whose sides meet nowhere, everything else cut out so: the
    // search of the whole chain finds the same crossings, which leave the
    // fold a piece running backwards between the pieces of its sides,
    // nothing starting where the side before it ends nor ending where the
    // side after it starts but the fold. Where either side is longer than
    // the dead ends the loops of pieces may drop, no loop closes past it and
    // the offset is made again with short folds taken as dead: whether that
    // is so of every such fold (UnmetShortFolds). None where keeping the
    // level would give up (KeepLevel): each element cut is tested as there,
    // by the cut at its start, else by the one at its end, without the
    // pieces made.
    std::optional<bool> UnmetFoldsHaveLongSides() {
        if (!KeepsDirections()) return std::nullopt;
        const double sliver = kSliver * Abs(en_.OffsetDist).ToDouble();
        const auto chord = [&](const DecPoint& p, const DecPoint& q) {
            return std::hypot((q.x - p.x).ToDouble(), (q.y - p.y).ToDouble());
        };
        return std::all_of(unmet_.begin(), unmet_.end(), [&](std::size_t k) {
            const std::size_t a = (k + n_ - 1) % n_, b = (k + 1) % n_;
            const ProfileElement &ea = out_[a], &eb = out_[b];
            const int32_t atStart = marks_[a].cutAtStart, atEnd = marks_[b].cutAtEnd;
            const DecPoint& from = atStart >= 0 ? cuts_[static_cast<std::size_t>(atStart)].at : ea.seg.p1;
            const DecPoint& to = atEnd >= 0 ? cuts_[static_cast<std::size_t>(atEnd)].at : eb.seg.p2;
            return chord(from, ea.seg.p2) > 2 * sliver || chord(eb.seg.p1, to) > 2 * sliver;
        });
    }

    // What keeping the level leaves, into ProfWork (free here): the elements
    // cut at the crossings (an arc's sweep, as the pieces' are made, the
    // difference of the positions of its ends), the folds and lobes left
    // out. An element cut at both ends must keep its direction, or the cuts
    // overlap: false.
    bool KeepLevel() {
        ProfileList& work = en_.ProfWork;
        work.clear();
        work.reserve(n_);
        // (The rough doubles of each piece's ends, from the shapes and the
        // cuts, where the shapes are given: for the probe.)
        // (Made in place: room for every element, cut to the pieces made.)
        // (Not cleared first: each is written before it is read.)
        roughEnds_ = std::make_unique_for_overwrite<std::array<double, 4>[]>(shapes_ != nullptr ? n_ : 0);
        for (std::size_t i = 0; i < n_; ++i) {
            if (folds_[i] || marks_[i].dropped) continue;
            const ProfileElement& was = out_[i];
            ProfileElement& e = work.emplace_back(was);
            e.color = 0;
            const int32_t atStart = marks_[i].cutAtStart, atEnd = marks_[i].cutAtEnd;
            if (shapes_ != nullptr) {
                const SearchShape& shape = shapes_[i];
                std::array<double, 4>& r = roughEnds_[roughCount_++];
                r = {shape.x1, shape.y1, shape.x2, shape.y2};
                if (atStart >= 0)
                    r[0] = cuts_[static_cast<std::size_t>(atStart)].roughX,
                    r[1] = cuts_[static_cast<std::size_t>(atStart)].roughY;
                if (atEnd >= 0)
                    r[2] = cuts_[static_cast<std::size_t>(atEnd)].roughX,
                    r[3] = cuts_[static_cast<std::size_t>(atEnd)].roughY;
            }
            if (atStart < 0 && atEnd < 0) continue;
            if (atStart >= 0) e.seg.p1 = cuts_[static_cast<std::size_t>(atStart)].at;
            if (atEnd >= 0) e.seg.p2 = cuts_[static_cast<std::size_t>(atEnd)].at;
            if (e.isline) {
                if (!RunsAlongCut(i)) return false;
                continue;
            }
            const auto [from, to] = AlongEnds(i);
            if (!AlongBefore(from, to)) return false;
            const bool fromStart = !from.IsDecimal() && from.AsDouble() == 0 && to.IsDecimal();
            const Decimal diff = fromStart ? to.AsDecimal() : (to - from).AsDecimal();
            e.sweep = Sgn(diff) != Sgn(was.sweep) ? -diff : diff;
        }
        return true;
    }

    // With no crossing but the cuts', the rest of the chain is one loop of
    // pieces that keeps the distance from the source everywhere or nowhere
    // (anywhere it came nearer, another offset would cross it): one point
    // of it tells. The middle of the piece (in ProfWork, as KeepLevel left
    // it) of the longest chord: where an arc of the source's collapses to
    // its centre between elements that meet it not quite tangent, their
    // offsets may run past that centre by its radius times the angle they
    // meet it at, a piece a hair long and as much nearer to the source.
    // (Where the rough doubles of the ends are at hand, a piece's chord from
    // them lies within `slack` of the one below: each rough double within 3
    // units of the last place of the nearest, the differences, their
    // doubles and the roots within a few more; only the pieces that may be
    // the longest by that are measured below, in order, so that the first
    // of the longest is the one it was.)
    std::pair<double, double> Probe() const {
        const ProfileList& work = en_.ProfWork;
        const auto chord = [](const ProfileElement& e) {
            return std::hypot((e.seg.p2.x - e.seg.p1.x).ToDouble(), (e.seg.p2.y - e.seg.p1.y).ToDouble());
        };
        if (roughCount_ != work.size()) {
            const ProfileElement* probed = &work.front();
            double longest = chord(*probed);
            for (const ProfileElement& e : work)
                if (const double length = chord(e); length > longest) probed = &e, longest = length;
            return Middle(Flat(*probed));
        }
        const auto rough = [&](std::size_t k, double& slack) {
            const std::array<double, 4>& r = roughEnds_[k];
            const double dx = r[2] - r[0], dy = r[3] - r[1], length = std::sqrt(dx * dx + dy * dy);
            slack = 4e-15 * (std::fabs(r[0]) + std::fabs(r[1]) + std::fabs(r[2]) + std::fabs(r[3]) + length);
            return length;
        };
        // (Each piece's chord plus its slack kept from the first pass.)
        const auto upTo = std::make_unique_for_overwrite<double[]>(work.size());
        double floor = -1, slack = 0;
        for (std::size_t k = 0; k < work.size(); ++k) {
            const double length = rough(k, slack);
            floor = std::max(floor, length - slack);
            upTo[k] = length + slack;
        }
        const ProfileElement* probed = nullptr;
        double longest = 0;
        for (std::size_t k = 0; k < work.size(); ++k) {
            if (!(upTo[k] >= floor)) continue;
            const double length = chord(work[k]);
            if (probed == nullptr || length > longest) probed = &work[k], longest = length;
        }
        return Middle(Flat(probed != nullptr ? *probed : work.front()));
    }

    // The rough doubles of the ends of the pieces KeepLevel made, where it
    // made them of every piece; else nullptr.
    const std::array<double, 4>* RoughEnds() const {
        return roughCount_ == en_.ProfWork.size() ? roughEnds_.get() : nullptr;
    }

private:
    // (A fold whose sweep waits is tested with it worked out.)
    static ProfileElement AsMade(const ProfileElement& e) {
        ProfileElement made = e;
        if (made.sweepDue) SettleSweep(made);
        return made;
    }

    // On the second try of an offset from the first try's offset elements
    // (short folds taken as dead): the meeting the first try's fold trimming
    // found of a and b, by its joined chain's indices, where the pair is the
    // same to the digit there and so meets as it met there. (Which elements
    // are the same is told where their shapes were taken over.)
    const KnownMeeting* MetBefore(int32_t a, int32_t b) const {
        if (sameTold_ && !(first_.same[static_cast<std::size_t>(a)] && first_.same[static_cast<std::size_t>(b)]))
            return nullptr;
        const int32_t wa = first_.joinedAt[static_cast<std::size_t>(a)];
        const int32_t wb = first_.joinedAt[static_cast<std::size_t>(b)];
        const KnownMeeting* met = nullptr;
        for (int32_t k = first_.metAt[static_cast<std::size_t>(wa)]; k < first_.metAt[static_cast<std::size_t>(wa) + 1];
             ++k) {
            const KnownMeeting& m = first_.met[static_cast<std::size_t>(first_.metOrder[static_cast<std::size_t>(k)])];
            if (m.b == wb) {
                met = &m;
                break;
            }
        }
        if (met == nullptr) return nullptr;
        const bool unchanged =
            sameTold_ ||
            (SameToTheDigit(out_[static_cast<std::size_t>(a)], first_.joined[static_cast<std::size_t>(wa)]) &&
             SameToTheDigit(out_[static_cast<std::size_t>(b)], first_.joined[static_cast<std::size_t>(wb)]));
        return unchanged ? met : nullptr;
    }

    // Each arc made once, when its first test comes (mostly a side of two
    // folds, met twice). (Reserved in full: references stay valid. Room for
    // every element, not written until made, where that is modest (up to
    // some 20 MB), rather than the arcs counted first, every element read
    // again for it: a second try makes few.)
    const DecArc* ArcAt(int32_t k) {
        const ProfileElement& e = out_[static_cast<std::size_t>(k)];
        if (e.isline) return nullptr;
        if (arcOf_.empty()) {
            arcOf_.assign(n_, -1);
            arcs_.reserve(n_ <= std::size_t{1} << 16
                              ? n_
                              : static_cast<std::size_t>(std::count_if(
                                    out_.begin(), out_.end(), [](const ProfileElement& x) { return !x.isline; })));
        }
        int32_t& at = arcOf_[static_cast<std::size_t>(k)];
        if (at < 0) {
            at = static_cast<int32_t>(arcs_.size());
            arcs_.emplace_back(e.center.x, e.center.y, e.seg.p1.x, e.seg.p1.y, e.seg.p2.x, e.seg.p2.y, e.sweep);
        }
        return &arcs_[static_cast<std::size_t>(at)];
    }

    // Each line's run (and squared length) made likewise, when its first
    // test comes: most lines are a side of two folds.
    const DecSquaredRun* RunAt(int32_t k) {
        const ProfileElement& e = out_[static_cast<std::size_t>(k)];
        if (!e.isline) return nullptr;
        if (runs_.empty()) runs_.resize(n_);
        std::optional<DecSquaredRun>& run = runs_[static_cast<std::size_t>(k)];
        if (!run) run.emplace(e.seg.p1.x, e.seg.p1.y, e.seg.p2.x, e.seg.p2.y);
        return &*run;
    }

    // The elements a and b tested as the search tests the pair (a < b).
    // (On a first try that may be tried again so, each meeting is kept;
    // lastMet_ takes its place in FirstTry.met, or that of the meeting taken
    // over, or -1.)
    int16_t Meet(int32_t a, int32_t b, DecPoint& p1, DecPoint& p2) {
        lastMet_ = -1;
        if (fromFirst_) {
            if (const KnownMeeting* m = MetBefore(a, b)) {
                p1 = m->p1, p2 = m->p2;
                lastMet_ = static_cast<int32_t>(m - first_.met.data());
                return m->found;
            }
        }
        const ProfileElement& ea = out_[static_cast<std::size_t>(a)];
        const ProfileElement& eb = out_[static_cast<std::size_t>(b)];
        // (The shapes hold the rough doubles of the ends.)
        const int16_t found = ea.sweepDue || eb.sweepDue ? MeetAsTheSearchDoes(AsMade(ea), AsMade(eb), p1, p2)
                              : shapes_ != nullptr
                                  ? MeetAsTheSearchDoes(ea, eb, ea.isline ? nullptr : ArcAt(a),
                                                        eb.isline ? nullptr : ArcAt(b), ea.isline ? RunAt(a) : nullptr,
                                                        eb.isline ? RunAt(b) : nullptr, shapes_[a], shapes_[b], p1, p2)
                                  : MeetAsTheSearchDoes(ea, eb, ArcAt(a), ArcAt(b), p1, p2);
        if (first_.kept) {
            lastMet_ = static_cast<int32_t>(first_.met.size());
            KnownMeeting& meeting = first_.met.emplace_back();
            meeting.a = a, meeting.b = b, meeting.found = found, meeting.p1 = p1, meeting.p2 = p2;
        }
        return found;
    }

    // What the first try kept of a cut at the meeting it took over, where it
    // cut the same elements there (before and after the point as here).
    const FirstTryWork::CutFacts* KeptOf(const FoldCut& cut) const {
        if (!fromFirst_ || cut.met < 0 || static_cast<std::size_t>(cut.met) >= first_.cuts.size()) return nullptr;
        const FirstTryWork::CutFacts& f = first_.cuts[static_cast<std::size_t>(cut.met)];
        return f.before == first_.joinedAt[static_cast<std::size_t>(cut.before)] &&
                       f.after == first_.joinedAt[static_cast<std::size_t>(cut.after)]
                   ? &f
                   : nullptr;
    }

    // Where a first try keeps the facts of a cut for the second.
    FirstTryWork::CutFacts* KeepFor(const FoldCut& cut) {
        if (!first_.kept || cut.met < 0) return nullptr;
        // (Grown by half again at least: a cut is kept for most meetings,
        // one by one. Places beyond the meetings hold no cut: none is read.)
        if (first_.cuts.size() < first_.met.size())
            first_.cuts.resize(std::max(first_.met.size(), first_.cuts.size() + first_.cuts.size() / 2));
        FirstTryWork::CutFacts& f = first_.cuts[static_cast<std::size_t>(cut.met)];
        if (f.before != cut.before || f.after != cut.after) f = {cut.before, cut.after, -1, false, 0, 0};
        return &f;
    }

    // Whether the cut lies clearly inside both elements it cuts (the search
    // takes a crossing near an end for the end), and which of them are arcs.
    // (Told as the cut is found, while its elements are at hand.)
    bool Placed(FoldCut& cut) const {
        const ProfileElement& b = out_[static_cast<std::size_t>(cut.before)];
        const ProfileElement& a = out_[static_cast<std::size_t>(cut.after)];
        const DecPoint& x = cut.at;
        // An end told far from the point by the rough doubles (each within a
        // few units of the last place of the nearest one: 1e-15 of the
        // magnitudes allowed, twice over for the difference) lies beyond the
        // margin below as the nearest doubles give it; only the ends that
        // may not are measured with the nearest doubles.
        // (The shapes of the joined chain hold the rough doubles of the
        // ends: taken from there where given.)
        const double rx = x.x.ToDoubleRough(), ry = x.y.ToDoubleRough();
        cut.roughX = rx, cut.roughY = ry;
        const double roughMargin = 2e-9 * (1 + std::fabs(rx) + std::fabs(ry));
        // (An end is so told where |e - r| exceeds the margin and 4e-15 of
        // |e| + |r| in x or in y: where, taken on one axis, d = |e - r|
        // exceeds (m + 8e-15 |r|) (1 + 1e-14), d - 4e-15 d exceeds m + 8e-15
        // |r|, at least m + 4e-15 (|r| + |r| + d), and |e| is at most |r| +
        // d. One bound an axis for all four ends; it lies above that margin
        // by less than 1e-14 of it, so that hardly an end more is measured.)
        const double reachX = (roughMargin + 8e-15 * std::fabs(rx)) * (1 + 1e-14);
        const double reachY = (roughMargin + 8e-15 * std::fabs(ry)) * (1 + 1e-14);
        bool measured = false;
        double px = 0, py = 0, margin = 0;
        // Whether end e (its rough doubles ex, ey) lies within the margin.
        const auto near = [&](double ex, double ey, const DecPoint& e) {
            if (QuickPathsAllowed() && (std::fabs(ex - rx) > reachX || std::fabs(ey - ry) > reachY)) return false;
            if (!measured) {
                px = x.x.ToDouble(), py = x.y.ToDouble();
                margin = 1e-9 * (1 + std::fabs(px) + std::fabs(py));
                measured = true;
            }
            return std::hypot(e.x.ToDouble() - px, e.y.ToDouble() - py) <= margin;
        };
        if (shapes_ != nullptr) {
            const SearchShape& sb = shapes_[static_cast<std::size_t>(cut.before)];
            const SearchShape& sa = shapes_[static_cast<std::size_t>(cut.after)];
            if (near(sb.x1, sb.y1, b.seg.p1) || near(sb.x2, sb.y2, b.seg.p2) || near(sa.x1, sa.y1, a.seg.p1) ||
                near(sa.x2, sa.y2, a.seg.p2))
                return false;
        } else {
            for (const DecPoint* e : {&b.seg.p1, &b.seg.p2, &a.seg.p1, &a.seg.p2})
                if (near(e->x.ToDoubleRough(), e->y.ToDoubleRough(), *e)) return false;
        }
        cut.arcBefore = !b.isline, cut.arcAfter = !a.isline;
        return true;
    }

    // Cut c marked at the end of the element it cuts before and at the
    // start of the one after: false where one of them is left out or cut
    // there already.
    bool Marked(std::size_t c) {
        FoldMark& atBefore = marks_[static_cast<std::size_t>(cuts_[c].before)];
        FoldMark& atAfter = marks_[static_cast<std::size_t>(cuts_[c].after)];
        if (atBefore.dropped || atAfter.dropped || atBefore.cutAtEnd >= 0 || atAfter.cutAtStart >= 0) return false;
        atBefore.cutAtEnd = atAfter.cutAtStart = static_cast<int32_t>(c);
        return true;
    }

    // An arc cut at both ends turned along to both cuts at once, its start
    // and centre taken once for both.
    void TurnAlongBoth(int32_t k) {
        const ProfileElement& arc = out_[static_cast<std::size_t>(k)];
        const FoldMark& mark = marks_[static_cast<std::size_t>(k)];
        const DecAngleFrom fromStart(arc.seg.p1, arc.center);
        FoldCut &atEnd = cuts_[static_cast<std::size_t>(mark.cutAtEnd)],
                &atStart = cuts_[static_cast<std::size_t>(mark.cutAtStart)];
        atEnd.alongBefore = TurnAlongArc(arc, fromStart, atEnd.at);
        atStart.alongAfter = TurnAlongArc(arc, fromStart, atStart.at);
        atEnd.turnedBefore = atStart.turnedAfter = true;
    }

    // Of element i, not a fold nor left out, as keeping the level leaves
    // it: the positions along it (an arc) of its ends, the cut at its start
    // (else its start) and the one at its end (else its end). Where an
    // arc's new start does not lie before its new end, the cuts overlap.
    std::pair<NumSlot, NumSlot> AlongEnds(std::size_t i) const {
        const int32_t atStart = marks_[i].cutAtStart, atEnd = marks_[i].cutAtEnd;
        return std::pair{atStart >= 0 ? cuts_[static_cast<std::size_t>(atStart)].alongAfter : NumSlot(0.0),
                         atEnd >= 0 ? cuts_[static_cast<std::size_t>(atEnd)].alongBefore : NumSlot(Abs(out_[i].sweep))};
    }

    // Whether line i, cut at both ends, still runs along as it ran (else
    // the cuts overlap); true where it is not cut at both.
    bool RunsAlongCut(std::size_t i) const {
        const int32_t atStart = marks_[i].cutAtStart, atEnd = marks_[i].cutAtEnd;
        if (atStart < 0 || atEnd < 0) return true;
        const FoldCut &from = cuts_[static_cast<std::size_t>(atStart)], &to = cuts_[static_cast<std::size_t>(atEnd)];
        const DecLine& was = out_[i].seg;
        return shapes_ == nullptr ? RunsAlong(from.at, to.at, was)
                                  : RunsAlongFrom(from.roughX, from.roughY, to.roughX, to.roughY, shapes_[i].x1,
                                                  shapes_[i].y1, shapes_[i].x2, shapes_[i].y2, from.at, to.at, was);
    }

    // Whether every element cut keeps its direction, as KeepLevel tests it
    // (by the cut at its start, else by the one at its end), without the
    // pieces made. (Out of line: most offsets leave no short fold unmet.)
    [[gnu::noinline]] bool KeepsDirections() const {
        for (std::size_t c = 0; c < cutCount_; ++c) {
            for (const int32_t k : {cuts_[c].after, cuts_[c].before}) {
                const auto i = static_cast<std::size_t>(k);
                if ((k == cuts_[c].before && marks_[i].cutAtStart >= 0) || folds_[i] || marks_[i].dropped) continue;
                if (out_[i].isline) {
                    if (!RunsAlongCut(i)) return false;
                } else if (const auto [from, to] = AlongEnds(i); !AlongBefore(from, to)) {
                    return false;
                }
            }
        }
        return true;
    }

    OffsetEngine& en_;
    const ProfileList& out_;  // the joined chain
    FirstTryWork& first_;
    const std::size_t n_;
    const SearchShape* const shapes_;  // of the joined chain's elements, where given
    KnownPairs* const pairs_;
    ShortOrLong<uint8_t, kShortListMax> folds_;
    std::size_t foldCount_ = 0;
    std::vector<std::pair<int32_t, int32_t>> near_;  // the pairs that may meet
    ShortOrLong<FoldMark, kShortListMax> marks_;
    std::vector<FoldCut> cuts_;
    std::size_t cutCount_ = 0;
    std::vector<std::size_t> unmet_;  // the short folds whose sides meet nowhere
    // On the second try, from the first try's meetings (and whether which
    // elements are the same is told).
    const bool fromFirst_, sameTold_;
    int32_t lastMet_ = -1;
    std::vector<DecArc> arcs_;
    std::vector<int32_t> arcOf_;
    std::vector<std::optional<DecSquaredRun>> runs_;
    std::unique_ptr<std::array<double, 4>[]> roughEnds_;
    std::size_t roughCount_ = 0;
};

bool OffsetEngine::TrimFolds(const ProfileList& source, const SearchShape* joinedShapes, KnownPairs* pairs,
                             std::vector<std::pair<int32_t, int32_t>>* listed, bool preTrimmed) {
    UnmetShortFolds = false;
    NearEndShortFold = false;
    if (ProfOutput.size() < 4) return false;
    FoldTrimming trim(*this, joinedShapes, pairs);
    if (!trim.MarkFolds()) return false;
    const bool mayMeet = trim.ListNearPairs(listed);
    if (!trim.CutLobes(mayMeet) || !trim.CutFolds()) return trim.GiveUp();
    trim.PlaceAlongArcs();
    if (trim.LeftShortFoldsUnmet()) {
        UnmetShortFolds = trim.UnmetFoldsHaveLongSides().value_or(false);
        return trim.GiveUp();
    }
    if (!trim.KeepLevel()) return trim.GiveUp();
    // (Not so where the source touches itself: there all of the result is
    // tried. Where the probe is not asked for, it is not made.)
    const bool probing = !(SourceTouches || preTrimmed);
    if (probing) Probes.assign(1, trim.Probe());
    // (The pieces kept in ProfWork's place, taken over from there: free
    // again once fold trimming is done.)
    DropShortPiecesInPlace(ProfWork, trim.RoughEnds());
    ProfileList result;
    result.swap(ProfWork);
    std::optional<ProfileList> checked =
        CheckedAgainstSource(source, std::move(result), false, {}, probing ? &Probes : nullptr);
    if (!checked) return trim.GiveUp();
    ProfOutput = std::move(*checked);
    return true;
}

}  // namespace morv
