// The intersection search of the offsetting engine and the sorts of its split
// lists.
#include <algorithm>
#include <cmath>

#include "core/tracer.h"
#include "toolpath/decimal_geometry.h"
#include "toolpath/offset_engine.h"

namespace morv {

namespace {

// Points within this of an element's start count as its start.
const Decimal kStartTol = Decimal::Parse("0.00000000005");

bool NearStart(const DecPoint& a, const DecPoint& b) {
    return Abs(a.x - b.x) < kStartTol && Abs(a.y - b.y) < kStartTol;
}

struct Box {
    double minx, miny, maxx, maxy;
};

// The element's box; an arc's is its whole circle's. The margin lies far
// above the rounding of the intersection primitives (whose points lie on
// both elements to about 1e-15 of their size) and above the 5e-11 of their
// end-point tests.
Box ElementBox(const ProfileElement& e) {
    const double x1 = e.seg.p1.x.ToDouble(), y1 = e.seg.p1.y.ToDouble();
    const double x2 = e.seg.p2.x.ToDouble(), y2 = e.seg.p2.y.ToDouble();
    Box b{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
    if (!e.isline) {
        const double cx = e.center.x.ToDouble(), cy = e.center.y.ToDouble();
        const double r = std::max(std::hypot(x1 - cx, y1 - cy), std::hypot(x2 - cx, y2 - cy));
        b = {cx - r, cy - r, cx + r, cy + r};
    }
    const double size = std::max({std::fabs(b.minx), std::fabs(b.miny), std::fabs(b.maxx), std::fabs(b.maxy)});
    const double margin = 1e-6 + size * 1e-9;
    return {b.minx - margin, b.miny - margin, b.maxx + margin, b.maxy + margin};
}

}  // namespace

std::vector<std::pair<int32_t, int32_t>> CandidatePairs(const ProfileList& work) {
    const int32_t n = static_cast<int32_t>(work.size());
    std::vector<std::pair<int32_t, int32_t>> pairs;
    if (n < 2) return pairs;
    std::vector<Box> boxes;
    boxes.reserve(work.size());
    for (const ProfileElement& e : work) boxes.push_back(ElementBox(e));
    // Sort and sweep along x; a pair is kept when the y ranges overlap too.
    std::vector<int32_t> order(work.size());
    for (int32_t i = 0; i < n; ++i) order[static_cast<std::size_t>(i)] = i;
    std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
        return boxes[static_cast<std::size_t>(a)].minx < boxes[static_cast<std::size_t>(b)].minx;
    });
    for (std::size_t a = 0; a < order.size(); ++a) {
        const Box& ba = boxes[static_cast<std::size_t>(order[a])];
        for (std::size_t b = a + 1; b < order.size(); ++b) {
            const Box& bb = boxes[static_cast<std::size_t>(order[b])];
            if (bb.minx > ba.maxx) break;
            if (bb.miny > ba.maxy || bb.maxy < ba.miny) continue;
            const int32_t i = order[a], j = order[b];
            pairs.emplace_back(std::min(i, j), std::max(i, j));
        }
    }
    // The first and the last element always meet the search: their ends are
    // recorded whether they touch or not.
    pairs.emplace_back(0, n - 1);
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    return pairs;
}

void OffsetEngine::FindIntersects() {
    MORV_TRACE("FindIntersects");
    SplitList.clear();
    const int32_t ub = UBound(ProfWork);
    const bool withProgress = ub > 100 && progress != nullptr;
    const int32_t total = ub + 1;
    if (withProgress) progress->ShowProgress();

    std::vector<std::pair<int32_t, int32_t>> pairs;
    if (bruteForceSearch) {
        for (int32_t i = 0; i < ub; ++i)
            for (int32_t j = i + 1; j <= ub; ++j) pairs.emplace_back(i, j);
    } else {
        pairs = CandidatePairs(ProfWork);
    }

    DecPoint p1, p2;
    std::size_t next = 0;
    for (int32_t i = 0; i < ub; ++i) {
        if (withProgress) progress->SetProgress(i + 1, total);
        const ProfileElement& ei = ProfWork[static_cast<std::size_t>(i)];
        for (; next < pairs.size() && pairs[next].first == i; ++next) {
            const int32_t j = pairs[next].second;
            const ProfileElement& ej = ProfWork[static_cast<std::size_t>(j)];
            bool test = true;
            int16_t found = 0;
            if (j == i + 1) {
                if (ei.seg.p2 == ej.seg.p1) {
                    found = 1;
                    p1 = ei.seg.p2;
                    test = false;
                }
            } else if (i == 0 && j == ub) {
                if (NearStart(ei.seg.p1, ej.seg.p2)) {
                    found = 1;
                    p1 = ei.seg.p1;
                    test = false;
                } else {
                    AddSplit(0, ei, ei.seg.p1, j);
                    AddSplit(j, ej, ej.seg.p2, 0);
                }
            }
            if (test) {
                if (ei.isline && ej.isline) {
                    found = DecFindSegSegIntersect(ei.seg.p1.x, ei.seg.p1.y, ei.seg.p2.x, ei.seg.p2.y, ej.seg.p1.x,
                                                   ej.seg.p1.y, ej.seg.p2.x, ej.seg.p2.y, p1.x, p1.y);
                } else if (ei.isline) {
                    found = DecFindLineArcIntersects(ej.center.x, ej.center.y, ej.seg.p1.x, ej.seg.p1.y, ej.seg.p2.x,
                                                     ej.seg.p2.y, ej.sweep, ei.seg.p1.x, ei.seg.p1.y, ei.seg.p2.x,
                                                     ei.seg.p2.y, p1.x, p1.y, p2.x, p2.y);
                } else if (ej.isline) {
                    found = DecFindLineArcIntersects(ei.center.x, ei.center.y, ei.seg.p1.x, ei.seg.p1.y, ei.seg.p2.x,
                                                     ei.seg.p2.y, ei.sweep, ej.seg.p2.x, ej.seg.p2.y, ej.seg.p1.x,
                                                     ej.seg.p1.y, p1.x, p1.y, p2.x, p2.y);
                } else {
                    found = DecFindArcArcIntersects(ei.center.x, ei.center.y, ei.seg.p1.x, ei.seg.p1.y, ei.seg.p2.x,
                                                    ei.seg.p2.y, ei.sweep, ej.center.x, ej.center.y, ej.seg.p1.x,
                                                    ej.seg.p1.y, ej.seg.p2.x, ej.seg.p2.y, ej.sweep, p1.x, p1.y,
                                                    p2.x, p2.y);
                }
            }
            if (found > 0) {
                AddSplit(i, ei, p1, j);
                AddSplit(j, ej, p1, i);
            }
            if (found == 2) {
                AddSplit(i, ei, p2, j);
                AddSplit(j, ej, p2, i);
            }
        }
    }
    if (progress != nullptr && withProgress) progress->HideProgress();
}

void OffsetEngine::AddSplit(int32_t elem, const ProfileElement& element, const DecPoint& pt, int32_t other) {
    SplitRecord r;
    r.elem = elem;
    r.other = other;
    r.pt = pt;
    const DecPoint& s = element.seg.p1;
    if (NearStart(s, pt)) {
        r.flag = true;
        r.dist = 0.0;
    } else if (pt == element.seg.p2) {
        r.flag = true;
        if (element.isline) {
            const double dx = (element.seg.p2.x - s.x).ToDouble(), dy = (element.seg.p2.y - s.y).ToDouble();
            r.dist = Decimal(std::sqrt(dx * dx + dy * dy));
        } else {
            r.dist = Abs(element.sweep);
        }
    } else {
        r.flag = false;
        if (element.isline) {
            const double dx = (pt.x - s.x).ToDouble(), dy = (pt.y - s.y).ToDouble();
            r.dist = Decimal(std::sqrt(dx * dx + dy * dy));
        } else {
            const Decimal a = DecGetAngle(s.x, s.y, element.center.x, element.center.y, pt.x, pt.y);
            Decimal d = -a;
            if (d.IsZero() || Sgn(d) != Sgn(element.sweep)) d = element.sweep <= 0 ? d - 360 : d + 360;
            r.dist = Abs(d);
        }
    }
    SplitList.push_back(r);
}

void SortSplitsY(SplitRecordList& list) {
    std::stable_sort(list.begin(), list.end(), [](const SplitRecord& a, const SplitRecord& b) { return a.pt.y < b.pt.y; });
}

void SortSplitsX(SplitRecordList& list) {
    std::stable_sort(list.begin(), list.end(), [](const SplitRecord& a, const SplitRecord& b) { return a.pt.x < b.pt.x; });
}

void SortSplitsDist(SplitRecordList& list) {
    std::stable_sort(list.begin(), list.end(), [](const SplitRecord& a, const SplitRecord& b) { return a.dist < b.dist; });
}

void SortSplitsIndex(SplitRecordList& list) {
    std::stable_sort(list.begin(), list.end(), [](const SplitRecord& a, const SplitRecord& b) { return a.elem < b.elem; });
}

void SortSplitsFlag(SplitRecordList& list) {
    std::stable_sort(list.begin(), list.end(), [](const SplitRecord& a, const SplitRecord& b) { return !a.flag && b.flag; });
}

}  // namespace morv
