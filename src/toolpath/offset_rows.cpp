// The group's rows in the engine's frame: a row converted to the engine's elements about an origin
// near it, the conversion of the outline offset last kept (ConvertedRow), and the edits of the rows
// noted so that they can be undone.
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

// A full circle as two half arcs about the same centre.
void AddHalfArcs(ProfileList& list, const ProfileElement& circle) {
    ProfileElement a = circle, b = circle;
    const DecPoint opposite{circle.center.x * 2 - circle.seg.p1.x, circle.center.y * 2 - circle.seg.p1.y};
    a.sweep = circle.sweep / 2;
    a.seg.p2 = opposite;
    b.sweep = circle.sweep / 2;
    b.seg.p1 = opposite;
    list.push_back(a);
    list.push_back(b);
}

bool FullCircle(const ChainElement& e) {
    return !e.isline && std::fabs(e.sweep) >= 360 && e.p1.x == e.p2.x && e.p1.y == e.p2.y;
}

bool ZeroRadius(const ChainElement& e) {
    return !e.isline &&
           ((e.center.x == e.p1.x && e.center.y == e.p1.y) || (e.center.x == e.p2.x && e.center.y == e.p2.y));
}

// The centre of an arc whose numbers are held to 10 decimals (as the group
// holds every element: its ends, centre and sweep each rounded alone) and
// whose ends lie off one circle, by no more than that rounding allows
// (1e-9, and a millionth of its radius): moved along the chord onto its
// bisector, so that both ends lie on the circle, as they do on the arcs of
// a drawing's bulges, where that moves
// the arc by no more than 1e-9 (an arc of up to a half turn moves by about
// as far as its ends lay off one circle; a longer one's far side by as far
// as the centre moves, which over a short chord is far); elsewhere the
// centre as given. Where nearly tangent arcs meet, ends 1e-10 off the
// circle move the crossing of their offsets by that over the angle between
// them, past the ends of the short folds between them: each such fold is
// then cut out only by the search of the whole chain, tried twice. (An arc
// on its circle but for the rounding of doubles moves by no more than that
// rounding.)
Point3 CentreOnChord(const ChainElement& e) {
    const auto held = [](double v) { return RoundHalfEven(v, 10) == v; };
    if (!held(e.p1.x)) return e.center;  // (told first: most arcs' numbers are not held so)
    const double ax = e.p1.x - e.center.x, ay = e.p1.y - e.center.y, bx = e.p2.x - e.center.x, by = e.p2.y - e.center.y;
    const double q1 = ax * ax + ay * ay, q2 = bx * bx + by * by, r1 = std::sqrt(q1);
    const double off = std::fabs(q1 - q2) / (2 * r1);  // (r1 - r2 times (r1 + r2) / 2 r1)
    const double dx = e.p2.x - e.p1.x, dy = e.p2.y - e.p1.y;
    const double chord = dx * dx + dy * dy;
    if (!(off > 0) || !(off <= 1e-9) || !(off <= 1e-6 * r1) || !(chord > 0)) return e.center;
    const double mx = (e.p1.x + e.p2.x) / 2, my = (e.p1.y + e.p2.y) / 2;
    // (Of the centre's run from the middle of the chord, the part along it.)
    const double t = ((e.center.x - mx) * dx + (e.center.y - my) * dy) / chord;
    if (std::fabs(e.sweep) > 180 && !(std::fabs(t) * std::sqrt(chord) <= 1e-9)) return e.center;
    if (!held(e.p1.y) || !held(e.p2.x) || !held(e.p2.y) || !held(e.center.x) || !held(e.center.y)) return e.center;
    return {e.center.x - t * dx, e.center.y - t * dy, e.center.z};
}

constexpr std::size_t kKeptRow = std::size_t{1} << 15;

}  // namespace

namespace offset_detail {

// Beyond this from the origin, a row is offset moved near it.
constexpr double kFarOut = 100;

// Where the engine's origin lies for offsetting `row`: the middle of its
// box, to whole units, where the box reaches beyond kFarOut; else the
// origin itself.
std::pair<Decimal, Decimal> OriginFor(const GroupChain& row) {
    if (row.elements.empty()) return {};
    // (From the first point on, without a test for the first in the loop;
    // a point not finite is told after it by the sum of every coordinate
    // times zero, which only infinities and NaN make NaN.)
    const Point3& start = row.elements.front().p1;
    double lowX = start.x, highX = start.x, lowY = start.y, highY = start.y, finite = 0;
    for (const ChainElement& e : row.elements)
        for (const Point3* p : {&e.p1, &e.p2}) {
            finite += (p->x + p->y) * 0;
            lowX = std::min(lowX, p->x), highX = std::max(highX, p->x);
            lowY = std::min(lowY, p->y), highY = std::max(highY, p->y);
        }
    if (std::isnan(finite)) return {};
    const double reach = std::max({std::fabs(lowX), std::fabs(highX), std::fabs(lowY), std::fabs(highY)});
    if (!(reach > kFarOut) || !(reach < 1e15)) return {};
    return {Decimal(std::round((lowX + highX) / 2)), Decimal(std::round((lowY + highY) / 2))};
}

// The cutting elements of a row as the engine takes them: a whole circle
// as two half arcs, elements of no length in a closed chain of three or more
// and arcs of no radius left out. (Equal doubles convert alike, the two
// zeros included.) True where `kept` holds the row's conversion.
bool ConvertRow(const GroupChain& row, ProfileList& work, ConvertedRow* kept) {
    const bool keep = kept != nullptr && row.elements.size() <= kKeptRow;
    if (keep && row.closed == kept->closed && row.elements == kept->elements) {
        work.reserve(row.elements.size() + 1);
        work.assign(kept->work.begin(), kept->work.end());
        return true;
    }
    work.reserve(row.elements.size() + 1);
    const bool dropRule = row.closed && row.elements.size() >= 3;
    // The end of the last element converted, and its Decimals.
    const Point3* end = nullptr;
    DecPoint endConverted;
    for (const ChainElement& e : row.elements) {
        const bool zeroLength = e.p1.x == e.p2.x && e.p1.y == e.p2.y;
        if (FullCircle(e) && !ZeroRadius(e)) {
            AddHalfArcs(work, ToProfileElement(e));
            end = nullptr;
            continue;
        }
        if ((dropRule && zeroLength) || ZeroRadius(e)) continue;
        ProfileElement& p =
            end != nullptr ? AppendProfileElement(work, e, *end, endConverted) : work.emplace_back(ToProfileElement(e));
        if (!e.isline) {
            const Point3 centre = CentreOnChord(e);
            if (centre.x != e.center.x || centre.y != e.center.y) p.center = {centre.x, centre.y};
        }
        end = &e.p2;
        endConverted = p.seg.p2;
    }
    if (keep) {
        kept->elements.clear();  // nothing kept unless both are
        kept->work = work;
        kept->elements = row.elements;
        kept->closed = row.closed;
        kept->loopsAtJoints = -1;
    }
    return keep;
}

}  // namespace offset_detail

namespace offset_detail {

// A chain and its elements selected or not.
void SelectChain(GroupChain& chain, bool state) {
    for (ChainElement& e : chain.elements) e.selected = state;
    chain.selected = state;
}

}  // namespace offset_detail

void OffsetEngine::InsertRow(int32_t row) {
    if (row < 0 || row > static_cast<int32_t>(Chains.size())) Fail(err::SubscriptOutOfRange, "Subscript out of range");
    groupEdits.push_back({GroupEdit::Inserted, row, {}, {}});
    try {
        Chains.insert(Chains.begin() + row, GroupChain{});
    } catch (...) {
        groupEdits.pop_back();
        throw;
    }
}

void OffsetEngine::RemoveRow(int32_t row) {
    groupEdits.push_back({GroupEdit::Removed, row, {}, {}});
    groupEdits.back().chain = std::move(Chains[static_cast<std::size_t>(row)]);
    Chains.erase(Chains.begin() + row);
}

void OffsetEngine::DeselectRow(int32_t row) {
    groupEdits.push_back({GroupEdit::Changed, row, Chains[static_cast<std::size_t>(row)], {}});
    SelectChain(Chains[static_cast<std::size_t>(row)], false);
}

void OffsetEngine::UndoGroupEdits() {
    for (auto edit = groupEdits.rbegin(); edit != groupEdits.rend(); ++edit) {
        const auto at = Chains.begin() + edit->row;
        switch (edit->kind) {
            case GroupEdit::Inserted: Chains.erase(at); break;
            case GroupEdit::Removed: Chains.insert(at, std::move(edit->chain)); break;
            case GroupEdit::Changed: *at = std::move(edit->chain); break;
            case GroupEdit::Reordered: {
                std::vector<GroupChain> before(Chains.size());
                for (std::size_t k = 0; k < Chains.size(); ++k)
                    before[static_cast<std::size_t>(edit->order[k])] = std::move(Chains[k]);
                Chains = std::move(before);
                break;
            }
        }
    }
    groupEdits.clear();
}

}  // namespace morv
