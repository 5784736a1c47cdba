// Chains that meet themselves or each other at joints: started at a joint passed once, loops that
// meet at repeated joints, and rows that meet at corners joined into one chain.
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

namespace offset_detail {

// The closed chain turned to start at a joint it passes once (where it has
// one): taken whole as one sub-path.
void StartAtJointPassedOnce(ProfileList& chain) {
    std::vector<std::pair<double, double>> starts;
    for (const ProfileElement& e : chain) starts.emplace_back(e.seg.p1.x.ToDouble(), e.seg.p1.y.ToDouble());
    std::vector<std::pair<double, double>> sorted = starts;
    std::sort(sorted.begin(), sorted.end());
    for (std::size_t k = 0; k < starts.size(); ++k) {
        const auto [lo, hi] = std::equal_range(sorted.begin(), sorted.end(), starts[k]);
        if (hi - lo != 1) continue;
        std::rotate(chain.begin(), chain.begin() + static_cast<std::ptrdiff_t>(k), chain.end());
        return;
    }
}

// The middle of an element a closed chain passes twice the same way (the
// same start, end, centre and sweep), if any: a stretch passed twice so
// crosses the chain (a circle traced over and over). Looked for where the
// chain comes back to its start and goes on: each loop from the start is
// offset on its own, and the check of a chain's crossings sees one loop.
std::optional<std::pair<double, double>> ElementPassedTwice(const ProfileList& chain) {
    std::vector<std::size_t> order(chain.size());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
    const auto key = [&](std::size_t k) {
        const ProfileElement& e = chain[k];
        return std::array<double, 4>{e.seg.p1.x.ToDouble(), e.seg.p1.y.ToDouble(), e.seg.p2.x.ToDouble(),
                                     e.seg.p2.y.ToDouble()};
    };
    std::vector<std::array<double, 4>> keys(chain.size());
    for (std::size_t k = 0; k < keys.size(); ++k) keys[k] = key(k);
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    for (std::size_t k = 1; k < order.size(); ++k) {
        const ProfileElement &a = chain[order[k - 1]], &b = chain[order[k]];
        if (keys[order[k - 1]] != keys[order[k]] || !a.cut || !b.cut || a.seg != b.seg || a.isline != b.isline)
            continue;
        if (!a.isline && (a.center != b.center || a.sweep != b.sweep)) continue;
        const auto& q = keys[order[k]];
        if (a.isline) return std::pair{(q[0] + q[2]) / 2, (q[1] + q[3]) / 2};
        // (An arc's middle: its start turned half its sweep about its centre.)
        const double cx = a.center.x.ToDouble(), cy = a.center.y.ToDouble();
        const double turn = -a.sweep.ToDouble() / 2 * std::numbers::pi / 180;
        const double ux = q[0] - cx, uy = q[1] - cy;
        return std::pair{cx + ux * std::cos(turn) - uy * std::sin(turn),
                         cy + ux * std::sin(turn) + uy * std::cos(turn)};
    }
    return std::nullopt;
}

// Joints of the closed chain (where an element ends exactly where the next
// starts) that lie within a hair of one another, 1e-11 of their magnitude
// and 1e-11, but not on one another (a shape program's arcs ending 1e-13
// off the joint of lines they meet), moved onto the one of fewer digits
// (else the one that comes first in the chain); whether any was. The joints are ordered by x, and each is
// tried against those after it within the hair in x.
bool JoinJointsAHairApart(ProfileList& chain) {
    const std::size_t n = chain.size();
    if (n < 3) return false;
    std::vector<std::size_t> joints;  // element k starts at joint k
    std::vector<std::pair<double, double>> at(n);
    for (std::size_t k = 0; k < n; ++k) {
        const ProfileElement& e = chain[k];
        const ProfileElement& before = chain[(k + n - 1) % n];
        if (!e.cut || !before.cut || !(before.seg.p2 == e.seg.p1)) continue;
        at[k] = {e.seg.p1.x.ToDouble(), e.seg.p1.y.ToDouble()};
        joints.push_back(k);
    }
    std::sort(joints.begin(), joints.end(), [&](std::size_t a, std::size_t b) { return at[a] < at[b]; });
    const auto hair = [&](std::size_t k) { return 1e-11 * (1 + std::fabs(at[k].first) + std::fabs(at[k].second)); };
    bool moved = false;
    for (std::size_t i = 0; i < joints.size(); ++i) {
        for (std::size_t j = i + 1; j < joints.size() && at[joints[j]].first - at[joints[i]].first <= hair(joints[i]);
             ++j) {
            const std::size_t a = std::min(joints[i], joints[j]), b = std::max(joints[i], joints[j]);
            if (std::fabs(at[a].second - at[b].second) > hair(a) || chain[a].seg.p1 == chain[b].seg.p1) continue;
            // (Neighbouring joints are the ends of one element: a short one stays.)
            if (b - a == 1 || (a == 0 && b == n - 1)) continue;
            // (Onto the one of fewer digits, as drawn, where they differ.)
            const auto digits = [&](std::size_t k) { return chain[k].seg.p1.x.Scale() + chain[k].seg.p1.y.Scale(); };
            const std::size_t to = digits(b) < digits(a) ? b : a, from = to == a ? b : a;
            const DecPoint p = chain[to].seg.p1;
            chain[from].seg.p1 = p;
            chain[(from + n - 1) % n].seg.p2 = p;
            moved = true;
        }
    }
    return moved;
}

// Whether a closed chain of cutting elements comes back to its start
// before its last element.
bool PassesItsStartAgain(const ProfileList& chain) {
    if (chain.size() < 2) return false;
    for (std::size_t k = 1; k < chain.size(); ++k) {
        if (!chain[k].cut) return false;
        if (chain[k].seg.p1 == chain.front().seg.p1) return true;
    }
    return false;
}

void RefuseAsCrossing(const std::pair<double, double>& at) {
    Fail(err::InvalidArgument, "A chain crosses itself near X " + FixedText(at.first, 4, true) + " Y " +
                                   FixedText(at.second, 4, true) + ": an outline that crosses itself cannot be offset");
}

}  // namespace offset_detail

void OffsetEngine::CompensateRefusingOverflow(ProfileList& chain, const Decimal& toolDia, bool firstPass,
                                              const Decimal& stepOver, const Point3& start) {
    RefusingNamingChain(start, [&] { CompShape(chain, toolDia, firstPass, stepOver, 0); });
}

namespace {

// The most loops, and elements in all, a chain may have that is taken loop
// by loop (LoopsMeetingAtJoints); larger ones are offset whole.
constexpr std::size_t kMostLoopsAtJoints = 64;
constexpr std::size_t kMostElementsAtJoints = 4096;

}  // namespace

std::vector<ProfileList> OffsetEngine::LoopsMeetingAtJoints(const ProfileList& chain) {
    std::vector<ProfileList> loops = offset_detail::LoopsAtRepeatedJoints(chain);
    if (loops.size() < 2 || loops.size() > kMostLoopsAtJoints) return {};
    // Loops that cross one another make a chain that crosses itself: it is
    // refused as such, as offset whole it would be.
    RefuseCrossingSource(chain);
    Facts = nullptr;
    // Loops side by side that turn the same way, each enclosing an area:
    // nothing lies inside two of them, and what lies inside the chain
    // farther than a distance from it lies so inside one of them.
    const int sense = LoopSense(chain);
    for (const ProfileList& loop : loops)
        if (sense == 0 || LoopSense(loop) != sense) return {};
    // No element of one lies inside another (a loop inside another, or a
    // slit of one running into another from the joint): told by the
    // elements' middles.
    if (chain.size() > kMostElementsAtJoints) return {};
    for (std::size_t b = 0; b < loops.size(); ++b) {
        const offset_detail::NearSource inside(loops[b], 0, false);
        for (std::size_t a = 0; a < loops.size(); ++a) {
            if (a == b) continue;
            for (const ProfileElement& e : loops[a]) {
                const auto [x, y] = offset_detail::Middle(offset_detail::Flat(e));
                if (inside.Winding(x, y) != 0) return {};
            }
        }
    }
    return loops;
}

namespace {

// A closed list run the other way round: its last element first, each from
// its end to its start.
void ReverseLoop(ProfileList& loop) {
    std::reverse(loop.begin(), loop.end());
    for (ProfileElement& e : loop) {
        std::swap(e.seg.p1, e.seg.p2);
        e.sweep = -e.sweep;
    }
}

// Whether a loop turning `sense` (1 counter-clockwise, -1 clockwise) that
// leaves a joint along `loopOut` and comes back along `loopIn` lies
// outside the corner a chain turning the same way makes there, coming in
// along `in` and leaving along `out`: taken in there, neither crosses the
// other. (Told by the directions about the joint in rough doubles; rays
// that coincide, where the two touch along them, count as in order.)
bool FitsOutsideCorner(std::pair<double, double> in, std::pair<double, double> out, std::pair<double, double> loopIn,
                       std::pair<double, double> loopOut, int sense) {
    const auto angle = [](std::pair<double, double> d) { return std::atan2(d.second, d.first); };
    // Rays from the joint: back along what comes in, on along what leaves.
    const double rIn = angle({-in.first, -in.second}), rOut = angle(out);
    const double rLoopIn = angle({-loopIn.first, -loopIn.second}), rLoopOut = angle(loopOut);
    // Counter-clockwise from `from` to `to`, in [0, 2 pi).
    const auto turn = [](double from, double to) {
        return std::fmod(to - from + 4 * std::numbers::pi, 2 * std::numbers::pi);
    };
    // Clockwise loops have their inside on the right: the outside of the
    // chain's corner runs counter-clockwise from its ray on to its ray
    // back, and the loop's inside from its ray back to its ray on; the
    // other way for counter-clockwise ones.
    if (sense < 0) {
        const double a = turn(rOut, rLoopIn), b = turn(rOut, rLoopOut), c = turn(rOut, rIn);
        return a <= b && b <= c;
    }
    const double a = turn(rIn, rLoopOut), b = turn(rIn, rLoopIn), c = turn(rIn, rOut);
    return a <= b && b <= c;
}

// The closed `loop` put into the closed `chain` at a point where an element
// of each starts (exactly), the loop turned to start there, both turning
// `sense`; false where they have no such point. Where the chain passes the
// point more than once (loops about a hub), the loop goes in at the pass
// whose corner's outside holds it, so that the chain does not cross itself
// there.
bool PutInAtSharedJoint(ProfileList& chain, const ProfileList& loop, int sense) {
    using Key = std::pair<double, double>;
    std::vector<std::pair<Key, std::size_t>> starts;
    starts.reserve(loop.size());
    for (std::size_t k = 0; k < loop.size(); ++k)
        starts.push_back({{loop[k].seg.p1.x.ToDouble(), loop[k].seg.p1.y.ToDouble()}, k});
    std::sort(starts.begin(), starts.end());
    // The places where the loop may go in: (in the chain, in the loop).
    std::vector<std::pair<std::size_t, std::size_t>> places;
    for (std::size_t i = 0; i < chain.size(); ++i) {
        const Key at{chain[i].seg.p1.x.ToDouble(), chain[i].seg.p1.y.ToDouble()};
        auto it = std::lower_bound(starts.begin(), starts.end(), std::pair<Key, std::size_t>{at, 0});
        for (; it != starts.end() && it->first == at; ++it)
            if (loop[it->second].seg.p1 == chain[i].seg.p1) places.emplace_back(i, it->second);
    }
    if (places.empty()) return false;
    std::pair<std::size_t, std::size_t> place = places.front();
    if (places.size() > 1) {
        const auto before = [](const ProfileList& list, std::size_t k) -> const ProfileElement& {
            return list[k == 0 ? list.size() - 1 : k - 1];
        };
        for (const auto& [i, m] : places) {
            using offset_detail::UnitDirection;
            if (FitsOutsideCorner(UnitDirection(before(chain, i), true), UnitDirection(chain[i], false),
                                  UnitDirection(before(loop, m), true), UnitDirection(loop[m], false), sense)) {
                place = {i, m};
                break;
            }
        }
    }
    const auto from = loop.begin() + static_cast<std::ptrdiff_t>(place.second);
    ProfileList turned(from, loop.end());
    turned.insert(turned.end(), loop.begin(), from);
    chain.insert(chain.begin() + static_cast<std::ptrdiff_t>(place.first), turned.begin(), turned.end());
    return true;
}

}  // namespace

std::vector<OffsetEngine::RowsMeeting> OffsetEngine::GatherRowsMeetingAtCorners(bool selectedOnly) {
    // The box of the joints of each row that may meet another (a row of
    // more elements than a set may hold meets none).
    struct RowBox {
        double minx, miny, maxx, maxy;
        int32_t row;
    };
    std::vector<RowBox> boxes;
    if (Chains.size() < 2) return {};
    for (std::size_t r = 0; r < Chains.size(); ++r) {
        const GroupChain& row = Chains[r];
        if (!row.closed || row.offres != 0 || (selectedOnly && !row.selected) || row.elements.empty() ||
            row.elements.size() > kMostElementsAtJoints)
            continue;
        RowBox b{row.elements[0].p1.x, row.elements[0].p1.y, row.elements[0].p1.x, row.elements[0].p1.y,
                 static_cast<int32_t>(r)};
        bool finite = true;
        for (const ChainElement& e : row.elements) {
            finite = finite && std::isfinite(e.p1.x) && std::isfinite(e.p1.y);
            b.minx = std::min(b.minx, e.p1.x), b.maxx = std::max(b.maxx, e.p1.x);
            b.miny = std::min(b.miny, e.p1.y), b.maxy = std::max(b.maxy, e.p1.y);
        }
        if (finite) boxes.push_back(b);
    }
    if (boxes.size() < 2) return {};
    // Rows that meet share a joint, which lies in both their boxes: mostly
    // no two boxes touch (parts apart), told along X. (Past a budget of
    // pairs tried, every row's joints are sorted.)
    std::sort(boxes.begin(), boxes.end(), [](const RowBox& a, const RowBox& b) { return a.minx < b.minx; });
    std::vector<bool> touches(boxes.size(), false);
    std::size_t budget = 16 * boxes.size(), tried = 0;
    for (std::size_t i = 0; i < boxes.size() && tried <= budget; ++i)
        for (std::size_t j = i + 1; j < boxes.size() && boxes[j].minx <= boxes[i].maxx && ++tried <= budget; ++j)
            if (boxes[j].miny <= boxes[i].maxy && boxes[i].miny <= boxes[j].maxy) touches[i] = touches[j] = true;
    // The joints of the rows whose boxes touch, sorted: rows that meet
    // share one.
    struct Joint {
        double x, y;
        int32_t row;
        bool operator<(const Joint& o) const { return std::tie(x, y, row) < std::tie(o.x, o.y, o.row); }
    };
    std::vector<Joint> joints;
    for (std::size_t k = 0; k < boxes.size(); ++k) {
        if (!touches[k] && tried <= budget) continue;
        for (const ChainElement& e : Chains[static_cast<std::size_t>(boxes[k].row)].elements)
            joints.push_back({e.p1.x, e.p1.y, boxes[k].row});
    }
    if (joints.empty()) return {};
    std::sort(joints.begin(), joints.end());
    // The sets, as the first row of each row's set (rows of no set: -1).
    std::vector<int32_t> first(Chains.size(), -1);
    const auto root = [&](int32_t r) {
        while (first[static_cast<std::size_t>(r)] != r) r = first[static_cast<std::size_t>(r)];
        return r;
    };
    // Each corner where rows meet links them; the links a corner of k rows
    // adds are k - 1, noted at one of its rows.
    std::vector<std::pair<int32_t, int32_t>> links;
    for (std::size_t k = 0; k < joints.size();) {
        std::size_t end = k + 1;
        int32_t rows = 1;
        for (; end < joints.size() && joints[end].x == joints[k].x && joints[end].y == joints[k].y; ++end) {
            if (joints[end].row == joints[end - 1].row) continue;
            ++rows;
            const int32_t a = joints[k].row, b = joints[end].row;
            for (const int32_t r : {a, b})
                if (first[static_cast<std::size_t>(r)] < 0) first[static_cast<std::size_t>(r)] = r;
            const int32_t ra = root(a), rb = root(b);
            if (ra != rb) first[static_cast<std::size_t>(std::max(ra, rb))] = std::min(ra, rb);
        }
        if (rows > 1) links.emplace_back(joints[k].row, rows - 1);
        k = end;
    }
    if (links.empty()) return {};
    std::vector<std::vector<int32_t>> sets(Chains.size());
    for (std::size_t r = 0; r < Chains.size(); ++r)
        if (first[r] >= 0)
            sets[static_cast<std::size_t>(root(static_cast<int32_t>(r)))].push_back(static_cast<int32_t>(r));
    // A set whose rows meet at more corners than it takes to link them
    // (rows along a shared side, or round a hole they enclose) is left
    // out: only rows that meet at single corners make one outline.
    std::vector<int32_t> linksOf(Chains.size(), 0);
    for (const auto& [r, n] : links) linksOf[static_cast<std::size_t>(root(r))] += n;
    for (std::size_t r = 0; r < Chains.size(); ++r)
        if (!sets[r].empty() && linksOf[r] + 1 != static_cast<int32_t>(sets[r].size())) sets[r].clear();
    // Each set that makes one chain gathered at its first row.
    std::vector<int32_t> order;
    order.reserve(Chains.size());
    std::vector<bool> follows(Chains.size(), false);
    std::vector<RowsMeeting> leads;
    for (std::size_t r = 0; r < Chains.size(); ++r) {
        if (follows[r]) continue;
        const std::vector<int32_t>& set = sets[r];
        std::size_t elements = 0;
        for (const int32_t m : set) elements += Chains[static_cast<std::size_t>(m)].elements.size();
        std::optional<ProfileList> joined;
        if (set.size() >= 2 && set.size() <= kMostLoopsAtJoints && elements <= kMostElementsAtJoints) {
            // (Rows that cannot be joined, such as rows that cross one
            // another, are offset each on its own, as they were drawn; a
            // row that cannot be offset is refused as such.)
            try {
                joined = JoinRowsMeetingAtCorners(set);
            } catch (const MorvError&) {
                joined.reset();
            }
            Facts = nullptr;
        }
        if (joined)
            leads.push_back(
                {static_cast<int32_t>(order.size()), static_cast<int32_t>(set.size() - 1), std::move(*joined)});
        order.push_back(static_cast<int32_t>(r));
        if (!joined) continue;
        for (std::size_t k = 1; k < set.size(); ++k) {
            order.push_back(set[k]);
            follows[static_cast<std::size_t>(set[k])] = true;
        }
    }
    if (leads.empty()) return {};
    bool moved = false;
    for (std::size_t k = 0; k < order.size() && !moved; ++k) moved = order[k] != static_cast<int32_t>(k);
    if (moved) {
        std::vector<GroupChain> reordered(Chains.size());
        for (std::size_t k = 0; k < order.size(); ++k)
            reordered[k] = std::move(Chains[static_cast<std::size_t>(order[k])]);
        groupEdits.push_back({GroupEdit::Reordered, 0, {}, std::move(order)});
        Chains = std::move(reordered);
    }
    return leads;
}

std::optional<ProfileList> OffsetEngine::JoinRowsMeetingAtCorners(const std::vector<int32_t>& rows) {
    std::tie(OriginX, OriginY) = OriginFor(Chains[static_cast<std::size_t>(rows[0])]);
    std::vector<ProfileList> lists;
    int sense = 0;
    for (const int32_t r : rows) {
        ProfileList& list = lists.emplace_back();
        ConvertRow(Chains[static_cast<std::size_t>(r)], list, nullptr);
        MoveBy(list, -OriginX, -OriginY);
        const int turns = LoopSense(list);
        if (turns == 0) return {};
        if (sense == 0) sense = turns;
        else if (turns != sense) ReverseLoop(list);
    }
    // Each put in where it meets what is joined so far.
    ProfileList joined = std::move(lists[0]);
    lists.erase(lists.begin());
    while (!lists.empty()) {
        const std::size_t before = lists.size();
        std::erase_if(lists, [&](const ProfileList& list) { return PutInAtSharedJoint(joined, list, sense); });
        if (lists.size() == before) return {};
    }
    if (LoopsMeetingAtJoints(joined).empty()) return {};
    return joined;
}

}  // namespace morv
