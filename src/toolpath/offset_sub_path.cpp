// Compensating one sub-path: its offset, made again a hair short or farther where it cannot be
// trimmed, and the passes of a pocket, each kept from the outline.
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
#include "toolpath/offset_chain_internal.h"
#include "toolpath/offset_engine.h"
#include "toolpath/offset_links.h"
#include "toolpath/offset_measure.h"
#include "toolpath/offset_touching.h"

namespace morv {

using namespace offset_detail;

namespace {

// More passes than this would keep the program busy for minutes.
constexpr int kMaxPocketPasses = 100000;
// The shares of the step a later pass of a pocket is made with once more,
// one after the other, where it cannot be trimmed at the step itself: a
// hair short first, then a little shorter (where the pass before left a
// joint of nearly tangent flat arcs that the offset at a hair short meets
// just as badly). Each leaves the pass within the stepover.
const std::array<Decimal, 4>& ShorterSteps() {
    static const std::array<Decimal, 4> shares{Decimal::Parse("0.9999"), Decimal::Parse("0.995"),
                                               Decimal::Parse("0.98"), Decimal::Parse("0.95")};
    return shares;
}
// The share of the tool's radius a first offset of a closed chain is made
// with once more where it cannot be trimmed at the radius itself.
const Decimal kHairFarther = Decimal::Parse("1.0001");

// A pass of a pocket that comes nearer to the outline than the tool's radius
// at `at`: the pocket is refused there.
[[noreturn]] void RefusePassAt(const std::pair<double, double>& at) {
    Fail(err::InvalidArgument, "The offset of a chain crosses itself near X " + CoordinateText(at.first) + " Y " +
                                   CoordinateText(at.second) + " where it cannot be trimmed");
}

// The largest side of the box of a chain: of its ends and the quarter points
// its arcs pass, or (`circles`) of its ends and its arcs' whole circles.
struct ChainBox {
    double minx, miny, maxx, maxy;
};

ChainBox BoxOfChain(const ProfileList& chain, bool circles) {
    double minx = 0, miny = 0, maxx = 0, maxy = 0;
    bool any = false;
    auto add = [&](double x, double y) {
        if (!any) {
            minx = maxx = x;
            miny = maxy = y;
            any = true;
        }
        minx = std::min(minx, x);
        maxx = std::max(maxx, x);
        miny = std::min(miny, y);
        maxy = std::max(maxy, y);
    };
    for (const ProfileElement& e : chain) {
        add(e.seg.p1.x.ToDouble(), e.seg.p1.y.ToDouble());
        add(e.seg.p2.x.ToDouble(), e.seg.p2.y.ToDouble());
        if (!e.isline) {
            const double cx = e.center.x.ToDouble(), cy = e.center.y.ToDouble();
            const double dx = e.seg.p1.x.ToDouble() - cx, dy = e.seg.p1.y.ToDouble() - cy, r = std::hypot(dx, dy);
            if (circles) {
                add(cx - r, cy - r);
                add(cx + r, cy + r);
            } else {
                // (A degree of slack would take in the quarter points of
                // flat arcs near them, far outside the chain: the rounding
                // of the directions is below 1e-12 degrees.)
                ForArcQuarterPoints(cx, cy, r, std::atan2(dy, dx) * kRadToDeg, e.sweep.ToDouble(), add, 1e-6);
            }
        }
    }
    return {minx, miny, maxx, maxy};
}

Decimal ChainExtent(const ProfileList& chain, bool circles) {
    const ChainBox b = BoxOfChain(chain, circles);
    return Decimal(std::max(b.maxx - b.minx, b.maxy - b.miny));
}

// Whether an offset into the closed chain by `distance` clearly leaves
// nothing: its box (of its ends and the quarter points its arcs pass) is
// narrower than twice the distance, beyond the rounding of its doubles.
// Every point inside the chain then lies nearer than the distance to it
// (the way across the box to its nearer side leaves the chain). Such an
// offset, where the chain is many short elements, folds over on itself
// everywhere: every element's offset crosses most of the others', and
// their meetings grow as the square of the elements.
bool ClearlyLeavesNothing(const ProfileList& chain, double distance) {
    const ChainBox b = BoxOfChain(chain, false);
    const double largest = std::max({std::fabs(b.minx), std::fabs(b.miny), std::fabs(b.maxx), std::fabs(b.maxy)});
    return std::min(b.maxx - b.minx, b.maxy - b.miny) < 2 * distance * (1 - 1e-9) - 1e-14 * largest;
}

// Whether every coordinate of the chain has a magnitude below 1e18 (most
// are told by a coefficient below 2^64; a row moved near the origin may
// hold one of 28 digits, such as 53.99...9897 for 1e-14 less 54): the
// extent of such a chain never overflows.
bool ModestCoordinates(const ProfileList& chain) {
    const auto small = [](const Decimal& v) { return (v.Coefficient() >> 64) == 0 || std::fabs(v.ToDouble()) < 1e18; };
    const auto modest = [&](const DecPoint& p) { return small(p.x) && small(p.y); };
    return std::all_of(chain.begin(), chain.end(), [&](const ProfileElement& e) {
        return modest(e.seg.p1) && modest(e.seg.p2) && modest(e.center);
    });
}

}  // namespace

namespace {

// Whether the chain is one sub-path from its first element to its last (as
// SubPaths below would find it): every element cuts, and none but the last
// comes back to the start.
// (An end whose x is clearly not the start's is not compared: their rough
// doubles, each within three units in the last place of its value, 7e-16 of
// it, lie within 1.4e-15 of the value of each other where the values are
// equal, and 1e-15 of the sum of their magnitudes is more than that.)
bool WholeSubPath(const ProfileList& chain) {
    if (chain.empty()) return false;
    const DecPoint& start = chain.front().seg.p1;
    const double startX = start.x.ToDoubleRough();
    for (std::size_t k = 0; k < chain.size(); ++k) {
        if (!chain[k].cut) return false;
        if (k + 1 == chain.size()) continue;
        const double x = chain[k].seg.p2.x.ToDoubleRough();
        if (QuickPathsAllowed() && std::fabs(x - startX) > 1e-15 * (std::fabs(x) + std::fabs(startX))) continue;
        if (chain[k].seg.p2 == start) return false;
    }
    return true;
}

// Whether the chain is one closed run of cutting elements (that may come
// back to its start before its end).
bool ClosedCuttingRun(const ProfileList& chain) {
    return !chain.empty() && chain.back().seg.p2 == chain.front().seg.p1 &&
           std::all_of(chain.begin(), chain.end(), [](const ProfileElement& e) { return e.cut; });
}

// The sub-paths of a chain: runs of cutting elements from the first one
// after a jump, each ending where it comes back to its start, before a jump,
// or with the chain.
std::vector<ProfileList> SubPaths(const ProfileList& chain) {
    std::vector<ProfileList> subs;
    ProfileList sub;
    bool inside = false;
    DecPoint start;
    for (std::size_t k = 0; k < chain.size(); ++k) {
        const ProfileElement& e = chain[k];
        if (!inside && e.cut) {
            inside = true;
            start = e.seg.p1;
            sub.reserve(chain.size() - k);
        }
        if (inside) {
            if (e.seg.p2 == start) {
                sub.push_back(e);
                inside = false;
            } else if (!e.cut) {
                inside = false;
            } else {
                sub.push_back(e);
            }
        }
        if (!inside && !sub.empty()) subs.push_back(std::exchange(sub, {}));
    }
    if (!sub.empty()) subs.push_back(std::move(sub));
    return subs;
}

}  // namespace

Decimal OffsetEngine::SignedDistance(int32_t hand, const PassWidths& widths, bool firstPass) const {
    const bool outer = OffsetSide == osOut || OffsetSide == osLeft;
    const Decimal& half = widths.half;
    const Decimal& step = widths.step;
    Decimal distance = outer ? -half : (!firstPass || OffsetSide == osInnerPocket ? step : half);
    if (hand != 1) distance = -distance;
    return distance;
}

void OffsetEngine::AppendToLoop(ProfileList& offset, bool firstPass) {
    ProfLoopConverted = false;
    const bool linked = !firstPass || OffsetSide == osInnerPocket;
    const std::size_t need = ProfLoop.size() + offset.size() + 1;
    if (need > ProfLoop.capacity()) ProfLoop.reserve(std::max(need, 2 * ProfLoop.capacity()));
    for (std::size_t j = 0; j < offset.size(); ++j) {
        ProfileElement& e = offset[j];
        if (linked && !ProfLoop.empty() && j == 0) {
            ProfileElement link;
            link.cut = true;
            link.isline = true;
            link.passkind = pkLater;
            link.seg.p1 = ProfLoop.back().seg.p2;
            link.seg.p2 = e.seg.p1;
            ProfLoop.push_back(link);
            e.passkind = pkLater;
        } else if (OffsetSide == osInnerPocket) {
            e.passkind = pkLater;
        } else if (OffsetSide == osPocket) {
            e.passkind = j == 0 ? pkFirst : pkLater;
        }
        ProfLoop.push_back(e);
    }
}

void OffsetEngine::PocketPasses(const ProfileList& first, const Decimal& extent, const PassWidths& widths,
                                const Decimal& toolDia, const Decimal& stepOver, int32_t hand,
                                const offset_detail::NearSource* outline) {
    // Every pass moves inwards by the step, so the passes end within the
    // extent over the step; more means they are not shrinking.
    const Decimal limit = extent / widths.step + 2;
    if (limit > kMaxPocketPasses)
        Fail(err::InvalidArgument, "The pocket needs too many passes: use a larger tool or stepover");
    ProfileList pass = first;
    Decimal passes = 0;
    do {
        passes = passes + 1;
        if (passes > limit) Fail(err::InvalidArgument, "The pocket passes do not come to an end");
        // (The pass before is the last of the path so far.)
        const std::size_t before = ProfLoop.size(), passBefore = before - std::min(before, pass.size());
        OffsetSide = osInnerPocket;
        CompShape(pass, toolDia, true, stepOver, hand);
        OffsetSide = osPocket;
        if (outline == nullptr || ProfLoop.size() == before) continue;
        // The pass and the link to it from the pass before keep the radius.
        LinkKeepsFromOutline(passBefore, before, *outline);
        const ProfileList added(ProfLoop.begin() + static_cast<std::ptrdiff_t>(before), ProfLoop.end());
        if (const auto at = offset_detail::CutInAt(added, *outline, true)) RefusePassAt(InGroup(*at));
    } while (!pass.empty());
    ProfLoop.back().passkind = pkLast;
}

void OffsetEngine::LinkKeepsFromOutline(std::size_t passBefore, std::size_t link,
                                        const offset_detail::NearSource& outline) {
    if (const auto at = offset_detail::KeepLinkFromOutline(ProfLoop, passBefore, link, outline))
        RefusePassAt(InGroup(*at));
}

ProfileList OffsetEngine::CompensateSubPath(ProfileList sub, const PassWidths& widths, const Decimal& toolDia,
                                            bool firstPass, const Decimal& stepOver, int32_t hand) {
    // A source outline that crosses itself has no inside and outside to
    // offset to: it is refused. (Later passes offset what an offset made.)
    const bool checked = firstPass && OffsetSide < osInnerPocket && CompDebug == stFull;
    // (Where the pocket this sub-path makes begins in ProfLoop: a later
    // pass goes on from the loop it was given, which leads it.)
    const std::size_t pocketFrom = firstPass ? ProfLoop.size() : 0;
    Facts = nullptr;
    bool asItStands = false;
    // (Whether the check keeps a copy of this sub-path made now, every field
    // of it, with facts made anew.)
    const uint64_t madeBefore = LastChecked != nullptr ? LastChecked->made : 0;
    SourceTouches = checked && RefuseCrossingSource(sub, &asItStands);
    const bool keptAsGiven = checked && Facts != nullptr && Facts->made != madeBefore;
    SourceSimple = checked && !SourceTouches;
    const int32_t h = OffsetSide == osInnerPocket ? hand : SourceHand(sub);
    OffsetDist = SignedDistance(h, widths, firstPass);
    ChainHand = h;
    // The passes of a pocket end within the extent of its chain. (Where the
    // extent of its arcs' circles would overflow, the offset fails.)
    const Decimal extent = !ModestCoordinates(sub)  ? ChainExtent(sub, true)
                           : OffsetSide == osPocket ? ChainExtent(sub, false)
                                                    : Decimal();
    // A chain that encloses no area (it runs out and back along itself)
    // has no inside to offset into.
    const bool inward = OffsetSide == osIn || OffsetSide == osPocket || OffsetSide == osInnerPocket;
    // The outline a pocket's passes keep the tool's radius from: this
    // sub-path on a first pass; where the pocket goes on from a loop a pass
    // split off, the outline of that pass's pocket, which the loop and the
    // first offset of it keep the radius from too.
    std::shared_ptr<const ProfileList> outline;
    if (OffsetSide == osPocket && CompDebug == stFull) {
        outline = !firstPass                  ? SplitOutline
                  : TouchingSource != nullptr ? TouchingSource
                                              : std::make_shared<const ProfileList>(sub);
        PocketOutline = outline;
    }
    std::optional<offset_detail::NearSource> nearOutline;
    if (outline != nullptr) nearOutline.emplace(*outline, Abs(widths.half).ToDouble());
    const bool goingOn = OffsetSide == osPocket && !firstPass && outline != nullptr;
    const auto keepsFromOutline = [&](const ProfileList& loop) {
        if (const auto at = offset_detail::CutInAt(loop, *nearOutline, true)) RefusePassAt(InGroup(*at));
    };
    if (goingOn) keepsFromOutline(sub);
    // (Of the chain Facts holds, as it found it before.)
    if (inward && Facts != nullptr && !Facts->sense) Facts->sense = LoopSense(sub);
    const int sense = !inward ? 0 : Facts != nullptr ? *Facts->sense : LoopSense(sub);
    if (OffsetSide == osPocket && firstPass) SimplePocket = SourceSimple;
    const bool noHoles = SourceSimple || (SimplePocket && (OffsetSide == osPocket || OffsetSide == osInnerPocket));
    SourceSense = noHoles ? sense : 0;
    if (inward && (sense == 0 || (ModestCoordinates(sub) && ClearlyLeavesNothing(sub, Abs(OffsetDist).ToDouble())))) {
        sub.clear();
    } else {
        // (Its first try takes the sub-path as the check left it.)
        ChainTry first;
        first.fromFacts = Facts != nullptr;
        // A later pass of a pocket that cannot be trimmed is made once more
        // a hair short of the step: a part drawn to round sizes, pocketed
        // with a round tool and stepover, may leave a strip exactly twice
        // the step wide beside the rest (between a wall and the wall of a
        // notch), and where the pass closes it up to a line its pieces run
        // over each other both ways. A hair short, the strip keeps a width;
        // the pass stays within the stepover. (Where it fails a hair short
        // too, it is made a little shorter: ShorterSteps.)
        //
        // A first offset of a closed chain that cannot be trimmed is made
        // once more a hair farther from it, which leaves the part that much
        // larger (or the pocket smaller) and cuts nothing more: where a slot
        // or strip is exactly the tool wide but for the bulges of edges
        // drawn as flat arcs, the offsets from either side overlap by a
        // hair at some places and leave a sliver a hair wide at others.
        // A hair farther, they overlap all along.
        const bool stepped = (OffsetSide == osPocket && !firstPass) || OffsetSide == osInnerPocket;
        const bool closedFirst = firstPass && (OffsetSide == osOut || OffsetSide == osIn || OffsetSide == osPocket);
        // (Where the check found that snapping the sub-path as it stands
        // changes nothing, its first offset takes its counts in place of
        // snapping it: every element is live.)
        if (asItStands) {
            first.snappedLive = static_cast<int32_t>(sub.size());
            first.snappedArcs = static_cast<int32_t>(
                std::count_if(sub.begin(), sub.end(), [](const ProfileElement& e) { return !e.isline; }));
        }
        if (!stepped && !closedFirst) {
            OffsetChain(sub, first);
        } else {
            // (The sub-path as given, for the next try: where the check
            // just kept it with its facts, as they hold it, unless they were
            // made again since (then the refusal stands); else a copy.)
            const SourceFacts* held = keptAsGiven ? Facts : nullptr;
            const uint64_t heldMade = held != nullptr ? held->made : 0;
            const ProfileList asGiven = held != nullptr ? ProfileList() : sub;
            const Decimal asked = OffsetDist;
            const std::span<const Decimal> shares = stepped ? std::span(ShorterSteps()) : std::span(&kHairFarther, 1);
            for (std::size_t k = 0;; ++k) {
                try {
                    OffsetChain(sub, k == 0 ? first : ChainTry{});
                    break;
                } catch (const MorvError& e) {
                    if (e.Number() != err::InvalidArgument || k == shares.size()) throw;
                    if (held != nullptr && (held != LastChecked.get() || held->made != heldMade)) throw;
                    sub = held != nullptr ? held->chain : asGiven;
                    OffsetDist = asked * shares[k];
                }
            }
        }
    }
    Facts = nullptr;
    if (OffsetSide == osInnerPocket && CompDebug == stFull) {
        offset_detail::DropBackSteps(sub);
        offset_detail::MergeSliverRuns(sub);
    }
    if (!sub.empty()) {
        if (TouchingSource != nullptr && firstPass && OffsetSide != osInnerPocket) CheckTouchingOffset(sub);
        // (Every loop of it, before the further ones go into rows of their own.)
        if (OffsetSide != osPocket && OffsetSide != osInnerPocket) MeasureResult(sub);
        MultiLoopCheck(sub);
        // A first pass out, in or to one side is all of the result where it
        // comes first: nothing links it, marks it or reads it again.
        if (OffsetSide != osInnerPocket) SubPathStarts.push_back(ProfLoop.size());
        const bool sole = firstPass && OffsetSide != osPocket && OffsetSide != osInnerPocket && ProfLoop.empty();
        if (sole) {
            ProfLoop.swap(sub);
            ProfLoopConverted = LoopConverted;
            sub.clear();
            return sub;
        }
        AppendToLoop(sub, firstPass);
    }
    if (goingOn && !sub.empty()) {
        // (The loop it goes on from leads the path, the link follows it.)
        LinkKeepsFromOutline(0, ProfLoop.size() - sub.size() - 1, *nearOutline);
        keepsFromOutline(sub);
    }
    if (OffsetSide == osPocket && !sub.empty())
        PocketPasses(sub, extent, widths, toolDia, stepOver, h, nearOutline ? &*nearOutline : nullptr);
    // (A pocket's passes and links; a later pass, the loop it goes on from
    // and the link to it too.)
    if ((OffsetSide == osPocket || (!firstPass && OffsetSide != osInnerPocket)) && pocketFrom < ProfLoop.size())
        MeasureResult(std::span(ProfLoop).subspan(pocketFrom));
    return sub;
}

void OffsetEngine::CompShape(ProfileList& chain, const Decimal& toolDia, bool firstPass, const Decimal& stepOver,
                             int32_t hand) {
    MORV_TRACE("CompShape");
    if (OffsetSide != osInnerPocket) {
        ProfLoop.clear();
        ProfLoopConverted = false;
        SubPathStarts.clear();
        if (!firstPass) ProfLoop = chain;
    }
    // The stepover's share is read by pocket passes and by later passes only.
    // For the others it is made only where the product could overflow
    // (which fails): a diameter below 2^64 in its coefficient times a
    // stepover below 2^32 in its, over 100, stays below 1e27.
    const bool stepRead = !firstPass || OffsetSide == osPocket || OffsetSide == osInnerPocket;
    const bool stepFits = (toolDia.Coefficient() >> 64) == 0 && (stepOver.Coefficient() >> 32) == 0;
    const PassWidths widths{toolDia / 2, stepRead || !stepFits ? toolDia * (stepOver / 100) : Decimal()};
    ProfileList lastPass;  // an inner pass: the loop of the last sub-path
    if (WholeSubPath(chain)) {
        lastPass = CompensateSubPath(std::move(chain), widths, toolDia, firstPass, stepOver, hand);
    } else {
        // A closed chain that comes back to its start before its end (a
        // circle traced over itself again and again) is one outline: it is
        // checked whole, once, before any of its loops is offset, and
        // refused where it crosses itself or passes a stretch twice the
        // same way (each loop alone would pass).
        if (firstPass && OffsetSide < osInnerPocket && CompDebug == stFull && ClosedCuttingRun(chain)) {
            RefuseCrossingSource(chain);
            Facts = nullptr;
        }
        for (ProfileList& sub : SubPaths(chain)) {
            ProfileList offset = CompensateSubPath(std::move(sub), widths, toolDia, firstPass, stepOver, hand);
            if (OffsetSide == osInnerPocket) lastPass = std::move(offset);
        }
    }
    if (OffsetSide == osInnerPocket) {
        chain = std::move(lastPass);
    } else {
        // Nothing reads ProfLoop once it is handed over.
        chain.swap(ProfLoop);
        ProfLoop.clear();
    }
}

}  // namespace morv
