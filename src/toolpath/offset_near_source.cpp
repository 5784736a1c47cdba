// The source of an offset in double: its look-ups (a grid, a tree of runs) and the tests of how
// near a point or an element of an offset comes to it.
#include "toolpath/offset_near_source.h"

#include <algorithm>
#include <cmath>

#include "toolpath/decimal_geometry.h"
#include "toolpath/offset_chord_tests.h"

namespace morv::offset_detail {

NearSource::NearSource(const ProfileList& source, double distance, bool grid, std::vector<FlatElement>* kept,
                       double slack, bool runs, Kept* keptNear)
    : distance_(distance), slack_(slack), src_(kept != nullptr ? *kept : own_) {
    if (kept == nullptr || kept->empty()) Flatten(source, kept != nullptr ? *kept : own_);
    if (src_.empty()) return;
    boxes_.reserve(src_.size());
    // Each cell lists the elements whose box, grown by the distance,
    // covers it; a point meets only the elements of its cell.
    for (const FlatElement& e : src_) {
        const std::array<double, 4>& box = e.box;
        const std::array<double, 4> b{box[0] - distance, box[1] - distance, box[2] + distance, box[3] + distance};
        minx_ = std::min(minx_, b[0]), miny_ = std::min(miny_, b[1]);
        maxx_ = std::max(maxx_, b[2]), maxy_ = std::max(maxy_, b[3]);
        boxes_.push_back(b);
    }
    // A few elements are all tried, each by its box.
    if (src_.size() <= kFewElements || !grid) return;
    // Each cell of the grid lists the elements whose box, grown by the
    // distance, covers it; a point meets only the elements of its cell.
    // Where the cells list many (the distance is large beside the
    // elements, or they are so many that the cells cannot be small), a
    // point goes down the tree of runs instead, passing over the runs
    // that lie far. The grid is made when a point is first asked
    // (TooNear): the look-ups for whole elements go down the runs.
    gridWanted_ = !runs;
    runsWanted_ = true;
    if (kept != nullptr && keptNear != nullptr) TakeKept(keptNear);
}

int NearSource::Winding(double x, double y) const {
    double turned = 0;
    MakeRuns();
    if (runs_.empty()) {
        for (const FlatElement& e : src_) turned += Turn(e, x, y);
        return static_cast<int>(std::lround(turned / (2 * kPi)));
    }
    std::array<uint32_t, 64> stack;
    std::size_t top = 0;
    stack[top++] = 0;
    while (top > 0) {
        const Run& run = runs_[stack[--top]];
        if (run.whole && (x < run.box[0] || y < run.box[1] || x > run.box[2] || y > run.box[3])) {
            const FlatElement &first = src_[run.first], &last = src_[run.last - 1];
            turned += ChordTurn(first.x1 - x, first.y1 - y, last.x2 - x, last.y2 - y);
        } else if (run.left == 0) {
            for (uint32_t k = run.first; k < run.last; ++k) turned += Turn(src_[k], x, y);
        } else {
            stack[top++] = run.left;
            stack[top++] = run.left + 1;
        }
    }
    return static_cast<int>(std::lround(turned / (2 * kPi)));
}

void NearSource::Flatten(const ProfileList& source, std::vector<FlatElement>& flat) {
    const DecPoint* lastEnd = nullptr;
    flat.reserve(source.size());
    for (const ProfileElement& e : source) {
        if (e.skip || !e.cut) continue;
        // (Made where it stays: room for all was made.)
        flat.emplace_back();
        FlatInto(flat.back(), e, flat.size() > 1 ? &flat[flat.size() - 2] : nullptr, lastEnd);
        lastEnd = &e.seg.p2;
    }
    Finish(flat);
}

void NearSource::Finish(std::vector<FlatElement>& flat, bool boxed) {
    for (FlatElement& e : flat) FinishOne(e, flat.size(), boxed);
}

double NearSource::ChordTurn(double ax, double ay, double bx, double by) {
    return std::atan2(ax * by - ay * bx, ax * bx + ay * by);
}

double NearSource::Turn(const FlatElement& e, double x, double y) {
    double turned = ChordTurn(e.x1 - x, e.y1 - y, e.x2 - x, e.y2 - y);
    if (e.line || std::hypot(x - e.cx, y - e.cy) >= e.r) return turned;
    const double dx = e.x2 - e.x1, dy = e.y2 - e.y1;
    // What lies between an arc of at most half a turn and its chord lies
    // beside the chord, square to it. (An arc whose ends lie a rounding
    // apart, off each other radially more than along the circle, has a
    // chord across its circle's radius: beyond that chord's line lies
    // half the circle.)
    if (std::fabs(e.sweep) <= kPi) {
        const double along = (x - e.x1) * dx + (y - e.y1) * dy;
        if (!(along >= 0 && along <= dx * dx + dy * dy)) return turned;
    }
    const bool left = dx * (y - e.y1) - dy * (x - e.x1) > 0;
    if (left == (e.sweep > 0)) turned += e.sweep > 0 ? -2 * kPi : 2 * kPi;
    return turned;
}

double NearSource::SegmentDistance(double x, double y, const std::array<double, 4>& s) {
    const double dx = s[2] - s[0], dy = s[3] - s[1], len2 = dx * dx + dy * dy;
    const double t = len2 > 0 ? std::clamp(((x - s[0]) * dx + (y - s[1]) * dy) / len2, 0.0, 1.0) : 0;
    const double ax = x - s[0] - t * dx, ay = y - s[1] - t * dy;
    return std::sqrt(ax * ax + ay * ay);
}

double NearSource::Reach(const FlatElement& e, const std::array<double, 4>& s) {
    double reach = std::max(SegmentDistance(e.x1, e.y1, s), SegmentDistance(e.x2, e.y2, s));
    if (!e.line) {
        const double width = std::fabs(e.sweep), q = std::sin(width / 4);
        reach += (width <= kPi ? 2 * e.r * q * q : 2 * e.r) + std::fabs(e.r - e.r2) + 2e-6 * e.r;
    }
    return reach + 1e-9 * (1 + std::fabs(s[0]) + std::fabs(s[1]) + std::fabs(s[2]) + std::fabs(s[3]) + reach);
}

double NearSource::Farther(double a, double b) {
    return std::isnan(a) || b > a || std::isnan(b) ? (std::isnan(a) ? a : b) : a;
}

void NearSource::Widen(std::array<double, 4>& box, const std::array<double, 4>& b) {
    box = {std::min(box[0], b[0]), std::min(box[1], b[1]), std::max(box[2], b[2]), std::max(box[3], b[3])};
}

void NearSource::MakeRun(std::size_t at, uint32_t first, uint32_t last) const {
    const std::array<double, 4> chord{src_[first].x1, src_[first].y1, src_[last - 1].x2, src_[last - 1].y2};
    Run run{{1e300, 1e300, -1e300, -1e300}, chord, 0, first, last, 0, true};
    if (last - first > kRunLeaf) {
        run.left = static_cast<uint32_t>(runs_.size());
        runs_.push_back({});
        runs_.push_back({});
        const uint32_t middle = first + (last - first) / 2;
        MakeRun(run.left, first, middle);
        MakeRun(run.left + 1, middle, last);
        for (const Run* half : {&runs_[run.left], &runs_[run.left + 1]}) {
            Widen(run.box, half->box);
            // The half's points lie within its reach of its chord, whose
            // ends lie so far from this one.
            const double ends = std::max(SegmentDistance(half->chord[0], half->chord[1], chord),
                                         SegmentDistance(half->chord[2], half->chord[3], chord));
            run.reach = Farther(run.reach, half->reach + ends + 1e-9 * (1 + half->reach + ends));
        }
        const FlatElement &end = src_[middle - 1], &start = src_[middle];
        run.whole = runs_[run.left].whole && runs_[run.left + 1].whole && end.x2 == start.x1 && end.y2 == start.y1;
    } else {
        for (uint32_t k = first; k < last; ++k) {
            const FlatElement& e = src_[k];
            run.whole = run.whole && std::isfinite(e.box[0]) && std::isfinite(e.box[1]) && std::isfinite(e.box[2]) &&
                        std::isfinite(e.box[3]) && (k == first || src_[k - 1].x2 == e.x1) &&
                        (k == first || src_[k - 1].y2 == e.y1);
            Widen(run.box, e.box);
            run.reach = Farther(run.reach, Reach(e, chord));
        }
    }
    run.len = std::sqrt((chord[2] - chord[0]) * (chord[2] - chord[0]) + (chord[3] - chord[1]) * (chord[3] - chord[1]));
    run.size =
        std::max({std::fabs(chord[0]), std::fabs(chord[1]), std::fabs(chord[2]), std::fabs(chord[3])}) + run.reach;
    runs_[at] = run;
}

template <class Visit>
bool NearSource::VisitNear(const std::array<double, 4>& b, double nearer, Visit visit) const {
    const auto meets = [&](std::size_t k) {
        const std::array<double, 4>& g = boxes_[k];
        return !(b[2] < g[0] || b[0] > g[2] || b[3] < g[1] || b[1] > g[3]) && visit(k);
    };
    if (!runsWanted_) {
        for (std::size_t k = 0; k < src_.size(); ++k)
            if (meets(k)) return true;
        return false;
    }
    MakeRuns();
    // The runs that may come that near any point of the box, down to
    // their elements.
    const double x = (b[0] + b[2]) / 2, y = (b[1] + b[3]) / 2, half = std::hypot(b[2] - b[0], b[3] - b[1]) / 2;
    const double limit = nearer + half + 1e-9 * (1 + std::fabs(x) + std::fabs(y) + std::fabs(nearer) + half);
    std::array<uint32_t, 64> stack;
    std::size_t top = 0;
    stack[top++] = 0;
    while (top > 0) {
        const Run& run = runs_[stack[--top]];
        if (Outside(run, b[0], b[1], b[2], b[3]) || Beyond(x, y, run.chord, limit + run.reach)) continue;
        if (run.left == 0) {
            for (uint32_t k = run.first; k < run.last; ++k)
                if (meets(k)) return true;
        } else {
            stack[top++] = run.left;
            stack[top++] = run.left + 1;
        }
    }
    return false;
}

void NearSource::CollectLeaves(double x, double y, double r, double nearer) const {
    leaves_.clear();
    leavesX_ = x, leavesY_ = y, leavesR_ = r;
    MakeRuns();
    const double wide = r + 1e-9 * (1 + std::fabs(x) + std::fabs(y) + r);
    const double limit = nearer + r + 1e-9 * (1 + std::fabs(x) + std::fabs(y) + std::fabs(nearer) + 3 * r);
    std::array<uint32_t, 64> stack;
    std::size_t top = 0;
    stack[top++] = 0;
    // (Once collected often enough to pay for making them, every run's
    // tests are made once and read from there.)
    if (tests_.empty() && ++collected_ * kCollectedPerRun >= runs_.size()) {
        tests_.reserve(runs_.size());
        for (uint32_t at = 0; at < runs_.size(); ++at) tests_.push_back(LeafOf(at));
    }
    if (!tests_.empty()) {
        const std::array<double, 4> disk{x - wide, y - wide, x + wide, y + wide};
        while (top > 0) {
            const Leaf& test = tests_[stack[--top]];
            if (PassedOver(test, disk, x, y, limit)) continue;
            if (test.left == 0) {
                leaves_.push_back(test);
            } else {
                stack[top++] = test.left;
                stack[top++] = test.left + 1;
            }
        }
        return;
    }
    while (top > 0) {
        const uint32_t at = stack[--top];
        const Run& run = runs_[at];
        if (Outside(run, x - wide, y - wide, x + wide, y + wide) || Beyond(x, y, run.chord, limit + run.reach))
            continue;
        if (run.left == 0) {
            leaves_.push_back(LeafOf(at));
        } else {
            stack[top++] = run.left;
            stack[top++] = run.left + 1;
        }
    }
}

NearSource::Leaf NearSource::LeafOf(uint32_t at) const {
    const Run& run = runs_[at];
    constexpr double inf = std::numeric_limits<double>::infinity();
    Leaf leaf{run.whole ? std::array<double, 4>{run.box[0] - distance_, run.box[1] - distance_, run.box[2] + distance_,
                                                run.box[3] + distance_}
                        : std::array<double, 4>{-inf, -inf, inf, inf},
              run.chord[0],
              run.chord[1],
              run.chord[2] - run.chord[0],
              run.chord[3] - run.chord[1],
              0,
              run.reach,
              at,
              run.left};
    leaf.len2 = leaf.dx * leaf.dx + leaf.dy * leaf.dy;
    return leaf;
}

bool NearSource::PassedOver(const Leaf& leaf, const std::array<double, 4>& b, double x, double y, double bound) {
    const std::array<double, 4>& g = leaf.grown;
    if (b[2] < g[0] || b[3] < g[1] || b[0] > g[2] || b[1] > g[3]) return true;
    const double dx = leaf.dx, dy = leaf.dy, len2 = leaf.len2;
    const double t = len2 > 0 ? std::clamp(((x - leaf.x) * dx + (y - leaf.y) * dy) / len2, 0.0, 1.0) : 0;
    const double ax = x - leaf.x - t * dx, ay = y - leaf.y - t * dy;
    bound += leaf.reach;
    return ax * ax + ay * ay > bound * bound * (1 + 1e-12) + 1e-200;
}

void NearSource::TakeKept(Kept* keptNear) {
    keptNear_ = keptNear;
    runs_.swap(keptNear->runs);
    bounds_.swap(keptNear->bounds);
    leafBounds_.swap(keptNear->leafBounds);
}

// (What it made is given back where none was kept meanwhile.)
NearSource::~NearSource() {
    if (keptNear_ == nullptr || !keptNear_->runs.empty()) return;
    keptNear_->runs.swap(runs_);
    keptNear_->bounds.swap(bounds_);
    keptNear_->leafBounds.swap(leafBounds_);
}

// How often the cutting elements of the chain wind about the point.
int SourceWinding(const ProfileList& chain, double x, double y) { return NearSource(chain, 0, false).Winding(x, y); }

namespace {

// A box holding ArcBox of an arc of up to a quarter turn (its BoundOf `fb`
// with its span's bounds), made without its angles: the points of its
// circle within its span widened by ArcBox's 1e-6 radians (w wide) lie
// within r (1 - cos(w / 2)) <= r w^2 / 8 of the chord between the ends of
// that widened span, whose ends lie within r 1e-6 of the arc's start and
// of the end its sweep gives, itself `off` from the arc's end: within all
// of that of the arc's chord, and so within its ends' box grown by as much.
// ArcBox's rounding (of the start's angle and radius, of the points it
// takes) lies far inside 1e-14 of the sizes, and its margin is added. Else
// ArcBox itself.
std::array<double, 4> ArcBoxWithin(const FlatElement& f, const ChordBound& fb) {
    const double width = std::fabs(f.sweep) + 2e-6, size = std::fabs(f.cx) + std::fabs(f.cy) + f.r;
    if (f.line || !fb.cone || !(width <= kPi / 2) || !(size < 1e100) || !std::isfinite(f.a1) || !(fb.off < 1e100))
        return ArcBox(f);
    const double margin = 1e-9 + 1e-12 * size;
    const double grow = (f.r * width * width / 8 + 1.000001e-6 * f.r + fb.off + 1e-14 * size) * (1 + 1e-9) + margin;
    return {std::min(f.x1, f.x2) - grow, std::min(f.y1, f.y2) - grow, std::max(f.x1, f.x2) + grow,
            std::max(f.y1, f.y2) + grow};
}

}  // namespace

// The first point of the offset (of the start and the middle of every
// element; with `alongElements`, of any point along them) that lies nearer
// to the source's cutting elements than the distance, if any.
std::optional<std::pair<double, double>> CutInAt(const ProfileList& offset, const NearSource& near, bool alongElements,
                                                 std::vector<FlatElement>* flat) {
    if (flat != nullptr) flat->clear();
    if (near.Empty()) return std::nullopt;
    if (flat != nullptr) flat->reserve(offset.size());
    FlatElement f;
    const DecPoint* lastEnd = nullptr;
    for (const ProfileElement& p : offset) {
        f = Flat(p, lastEnd ? &f : nullptr, lastEnd);
        lastEnd = &p.seg.p2;
        // (Its box, as the look-up takes it, kept for Finish: an arc's holds
        // its ArcBox.)
        const ChordBound bound = BoundOf(f);
        f.box = f.line ? ElementBox(f) : ArcBoxWithin(f, bound);
        if (const auto at = near.FirstNear(f, alongElements, f.box, &bound)) {
            if (flat != nullptr) flat->clear();
            return at;
        }
        if (flat != nullptr && !p.skip && p.cut) flat->push_back(f);
    }
    return std::nullopt;
}

bool CutsIntoSource(const ProfileList& offset, const NearSource& near, bool alongElements,
                    std::vector<FlatElement>* flat) {
    return CutInAt(offset, near, alongElements, flat).has_value();
}

namespace {

// The points of the element f where it may come nearest to the element e,
// each given to `tried` until it says true: where two elements come
// nearest, one of them is at an end (f's ends, or the point of f nearest to
// an end of e), or the two cross, or both are at inner points on a line
// square to both (through an arc's centre square to a line, the foot of the
// centre on the line; between two arcs, on the line of their centres).
template <class Tried>
bool NearestCandidates(const FlatElement& f, const FlatElement& e, Tried tried) {
    const auto onArc = [&](double x, double y) { return f.line || WithinSpan(f, x, y); };
    // The points of f at its circle in the direction (ux, uy) from its
    // centre and the other way.
    const auto across = [&](double ux, double uy) {
        const double l = std::hypot(ux, uy);
        if (!(l > 0) || f.line) return false;
        for (const double s : {1.0, -1.0}) {
            const double x = f.cx + s * f.r * ux / l, y = f.cy + s * f.r * uy / l;
            if (onArc(x, y) && tried(x, y)) return true;
        }
        return false;
    };
    // The point of f nearest to (x, y).
    const auto nearestTo = [&](double x, double y) {
        if (f.line) {
            const double dx = f.x2 - f.x1, dy = f.y2 - f.y1, len2 = dx * dx + dy * dy;
            const double t = len2 > 0 ? std::clamp(((x - f.x1) * dx + (y - f.y1) * dy) / len2, 0.0, 1.0) : 0;
            return tried(f.x1 + t * dx, f.y1 + t * dy);
        }
        const double ux = x - f.cx, uy = y - f.cy, l = std::hypot(ux, uy);
        if (l > 0) {
            const double px = f.cx + f.r * ux / l, py = f.cy + f.r * uy / l;
            if (onArc(px, py) && tried(px, py)) return true;
        }
        return false;  // else an end of f is nearest: tried already
    };
    // Where the line through (ax, ay) and (bx, by) meets the circle of
    // centre (cx, cy) and radius r: the points with their share along the
    // line.
    const auto lineCircle = [](double ax, double ay, double bx, double by, double cx, double cy, double r, auto found) {
        const double dx = bx - ax, dy = by - ay, a = dx * dx + dy * dy;
        if (!(a > 0)) return false;
        const double fx = ax - cx, fy = ay - cy, b = fx * dx + fy * dy, c = fx * fx + fy * fy - r * r;
        const double disc = b * b - a * c;
        if (!(disc >= 0)) return false;
        const double root = std::sqrt(disc);
        for (const double t : {(-b - root) / a, (-b + root) / a})
            if (found(ax + t * dx, ay + t * dy, t)) return true;
        return false;
    };
    const auto inUnit = [](double t) { return t >= 0 && t <= 1; };
    if (tried(f.x1, f.y1) || tried(f.x2, f.y2) || nearestTo(e.x1, e.y1) || nearestTo(e.x2, e.y2)) return true;
    if (f.line && e.line) {
        // Where they cross.
        const double dx = f.x2 - f.x1, dy = f.y2 - f.y1, ex = e.x2 - e.x1, ey = e.y2 - e.y1;
        const double den = dx * ey - dy * ex;
        if (den == 0) return false;
        const double t = ((e.x1 - f.x1) * ey - (e.y1 - f.y1) * ex) / den;
        const double u = ((e.x1 - f.x1) * dy - (e.y1 - f.y1) * dx) / den;
        return inUnit(t) && inUnit(u) && tried(f.x1 + t * dx, f.y1 + t * dy);
    }
    if (f.line) {
        const double dx = f.x2 - f.x1, dy = f.y2 - f.y1, len2 = dx * dx + dy * dy;
        if (len2 > 0) {
            const double t = ((e.cx - f.x1) * dx + (e.cy - f.y1) * dy) / len2;
            if (inUnit(t) && tried(f.x1 + t * dx, f.y1 + t * dy)) return true;
        }
        return lineCircle(f.x1, f.y1, f.x2, f.y2, e.cx, e.cy, e.r,
                          [&](double x, double y, double t) { return inUnit(t) && tried(x, y); });
    }
    if (e.line) {
        if (across(e.y2 - e.y1, e.x1 - e.x2)) return true;
        return lineCircle(e.x1, e.y1, e.x2, e.y2, f.cx, f.cy, f.r,
                          [&](double x, double y, double t) { return inUnit(t) && onArc(x, y) && tried(x, y); });
    }
    if (across(e.cx - f.cx, e.cy - f.cy)) return true;
    // Where the two circles cross.
    const double dx = e.cx - f.cx, dy = e.cy - f.cy, d = std::hypot(dx, dy);
    if (!(d > 0) || d > f.r + e.r || d < std::fabs(f.r - e.r)) return false;
    const double along = (d * d + f.r * f.r - e.r * e.r) / (2 * d),
                 h = std::sqrt(std::max(0.0, f.r * f.r - along * along));
    const double mx = f.cx + along * dx / d, my = f.cy + along * dy / d;
    for (const double s : {1.0, -1.0}) {
        const double x = mx - s * h * dy / d, y = my + s * h * dx / d;
        if (onArc(x, y) && tried(x, y)) return true;
    }
    return false;
}

}  // namespace

namespace {

// How many elements of a run (`count` elements from `e`, the largest size
// and slack of their bounds `size` and `slack`), from its first on, have
// both ends on one side of the line of f's chord, beyond the distance as
// ChordsBeside takes it (all of them: the run lies beside f): ChordsBeside
// passes each of those over by its test of e's ends beside f's line, whose
// `apart` (from that element's size and slack) is no larger than the one
// taken here, and whose cross products and their bounds are these.
[[gnu::always_inline]] inline std::size_t EndsBeside(const FlatElement& f, const ChordBound& fb, const FlatElement* e,
                                                     std::size_t count, double size, double slack, double nearer) {
    const double largest = std::max(fb.size, size);
    if (!(largest < 1e100) || !(fb.slack + slack < 1e100) || !(fb.len > 0)) return 0;
    const double apart = nearer + 1e-11 * (1 + largest) + fb.slack + slack;
    const double ux = f.x2 - f.x1, uy = f.y2 - f.y1;
    const double need = apart * fb.len * (1 + 1e-12);
    const auto beyond = [&](double px, double py) {
        const double l = ux * (py - f.y1), r = uy * (px - f.x1), det = l - r;
        const double bound = need + 1e-15 * (std::fabs(l) + std::fabs(r));
        return det > bound ? 1 : det < -bound ? -1 : 0;
    };
    const int side = beyond(e[0].x1, e[0].y1);
    if (side == 0) return 0;
    for (std::size_t k = 0; k < count; ++k) {
        // (An end where the element before ends was told already.)
        if (k > 0 && !(e[k].x1 == e[k - 1].x2 && e[k].y1 == e[k - 1].y2) && beyond(e[k].x1, e[k].y1) != side) return k;
        if (beyond(e[k].x2, e[k].y2) != side) return k;
    }
    return count;
}

}  // namespace

// Every point TooNear or TooNearAlong can find near the source lies near an
// element that VisitNear gives for f's box (each such point lies within its
// box grown by the distance, and nearer than the distance to its chord's
// reach), and near none that ClearOf passes over: those left are asked, in
// the order VisitNear gives them.
double NearSource::AskFor(const FlatElement& f, const std::array<double, 4>& b, const ChordBound* bound) const {
    asked_.clear();
    if (src_.empty()) return 0;
    if (b[2] < minx_ || b[0] > maxx_ || b[3] < miny_ || b[1] > maxy_) return 0;
    const double nearer = distance_ * (1 - 1e-7) - slack_;
    if (!(nearer > 0)) return 0;
    if (bounds_.empty()) {
        bounds_.reserve(src_.size());
        for (const FlatElement& e : src_) bounds_.push_back(BoundOf(e));
    }
    const ChordBound fb = bound != nullptr ? *bound : BoundOf(f);
    bool eFirst = true, runFFirst = false;
    // (Made inline: called for every element near f's box, it cost as much
    // as the chords' tests as a call.)
    const auto ask = [&](std::size_t k) __attribute__((always_inline)) {
        const FlatElement& e = src_[k];
        const ChordBound& eb = bounds_[k];
        if (!ChordsBeside(f, fb, e, eb, nearer, eFirst) && !ClearOfRest(f, fb, e, eb, nearer))
            asked_.push_back(static_cast<uint32_t>(k));
        return false;
    };
    if (!runsWanted_) {
        VisitNear(b, nearer, ask);
        return nearer;
    }
    // The elements of an offset one after another lie near each other: the
    // leaf runs near a disk about one of them, a few of its lengths (or a
    // twentieth of the distance) wide, serve those whose boxes lie within
    // it. A leaf run VisitNear takes for f's box lies among them, and each
    // is tested as VisitNear tests it; their elements are taken in the same
    // order (those it would pass over higher up come no nearer than the
    // distance, and ClearOf or the test passes over them).
    // (Square roots of the sums of the squares: where those overflow, no
    // leaf is passed over.)
    // The disk lies ahead of f, the way its chord runs, f's box still
    // within it: the elements after it, running on that way, stay within
    // it twice as long. (Where f's box would not lie within it, the disk
    // is taken about f.)
    const double x = (b[0] + b[2]) / 2, y = (b[1] + b[3]) / 2, half = std::sqrt(Square(b[2] - b[0], b[3] - b[1])) / 2;
    const auto within = [&] { return std::sqrt(Square(x - leavesX_, y - leavesY_)) + half <= leavesR_ * (1 - 1e-9); };
    if (!within()) {
        const double r = half + std::max(8 * half, 0.05 * nearer);
        const double dx = f.x2 - f.x1, dy = f.y2 - f.y1, len = std::sqrt(Square(dx, dy));
        const double ahead = len > 0 && len < 1e100 ? 0.75 * (r - half) / len : 0;
        CollectLeaves(x + ahead * dx, y + ahead * dy, r, nearer);
        if (!within()) CollectLeaves(x, y, r, nearer);
    }
    const double limit = nearer + half + 1e-9 * (1 + std::fabs(x) + std::fabs(y) + std::fabs(nearer) + half);
    if (leafBounds_.size() != runs_.size()) {
        leafBounds_.assign(runs_.size(), {0, 0});
        const auto larger = [](double m, double v) {
            return std::isnan(v) || std::isnan(m) ? std::numeric_limits<double>::infinity() : std::max(m, v);
        };
        for (std::size_t at = 0; at < runs_.size(); ++at) {
            const Run& run = runs_[at];
            if (run.left != 0) continue;
            for (uint32_t k = run.first; k < run.last; ++k)
                leafBounds_[at] = {larger(leafBounds_[at][0], bounds_[k].size),
                                   larger(leafBounds_[at][1], bounds_[k].slack)};
        }
    }
    for (const Leaf& leaf : leaves_) {
        if (PassedOver(leaf, b, x, y, limit)) continue;
        const uint32_t at = leaf.at;
        const Run& run = runs_[at];
        // (Where the runs near an offset are mostly those of its own
        // source, long beside the distance, the runs' test passes next to
        // none over: it is made while it passed over about one in five of
        // the last few dozen it was tried on, and on one leaf in 32
        // besides, to see when it would again. A run it would pass over lies
        // farther than the distance from f: its elements' own tests find no
        // point near either.)
        if (runScore_ > 0 || (runSkips_++ & 31) == 0) {
            if (RunClearOf(f, fb, run.chord, run.reach, run.len, run.size, nearer, runFFirst)) {
                runScore_ = std::min(runScore_ + 4, 64);
                continue;
            }
            runScore_ = std::max(runScore_ - 1, 0);
        }
        // (Its elements whose ends lie beside f's line would each be passed
        // over: those before the first that does not are left out.)
        const std::size_t beside =
            EndsBeside(f, fb, &src_[run.first], run.last - run.first, leafBounds_[at][0], leafBounds_[at][1], nearer);
        for (uint32_t k = run.first + static_cast<uint32_t>(beside); k < run.last; ++k) {
            const std::array<double, 4>& g = boxes_[k];
            if (!(b[2] < g[0] || b[0] > g[2] || b[3] < g[1] || b[1] > g[3])) ask(k);
        }
    }
    return nearer;
}

std::optional<std::pair<double, double>> NearSource::AlongAsked(const FlatElement& f, double nearer) const {
    std::optional<std::pair<double, double>> at;
    for (const uint32_t k : asked_) {
        if (NearestCandidates(f, src_[k], [&](double x, double y) {
                if (!NearElement(k, x, y, nearer)) return false;
                at = std::make_pair(x, y);
                return true;
            }))
            return at;
    }
    return std::nullopt;
}

std::optional<std::pair<double, double>> NearSource::TooNearAlong(const FlatElement& f) const {
    return AlongAsked(f, AskFor(f, ElementBox(f)));
}

std::optional<std::pair<double, double>> NearSource::FirstNear(const FlatElement& f, bool along) const {
    return FirstNear(f, along, ElementBox(f));
}

std::optional<std::pair<double, double>> NearSource::FirstNear(const FlatElement& f, bool along,
                                                               const std::array<double, 4>& box,
                                                               const ChordBound* bound) const {
    const double nearer = AskFor(f, box, bound);
    if (asked_.empty()) return std::nullopt;
    const auto nearAny = [&](double x, double y) {
        return std::any_of(asked_.begin(), asked_.end(), [&](uint32_t k) { return NearElement(k, x, y, nearer); });
    };
    if (nearAny(f.x1, f.y1)) return std::make_pair(f.x1, f.y1);
    const auto [mx, my] = Middle(f);
    if (nearAny(mx, my)) return std::make_pair(mx, my);
    if (!along) return std::nullopt;
    return AlongAsked(f, nearer);
}

}  // namespace morv::offset_detail
