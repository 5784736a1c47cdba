#include "toolpath/optimize_path.h"

#include <cmath>
#include <iterator>
#include <utility>

#include "core/globals.h"
#include "core/math_functions.h"
#include "core/settings.h"
#include "core/tracer.h"
#include "platform/settings_store.h"
#include "toolpath/hand.h"

namespace morv {

namespace {

bool PenUp(const ChainElement& e) { return !e.cut; }

// Step 1: in an unbroken run of pen-up moves every move before an "@" move
// becomes an "@" move too.
void SpreadAt(ElementList& chain, std::size_t from) {
    bool spreading = false;
    for (std::size_t i = chain.size(); i-- > from;) {
        ChainElement& e = chain[i];
        if (!spreading && e.jumpflag == jfAt) spreading = true;
        if (spreading) {
            if (PenUp(e) && !e.skip) e.jumpflag = jfAt;
            else spreading = false;
        }
    }
}

// The straight move that replaces a run of pen-up moves from runStart to end.
ChainElement MergedMove(const Point3& runStart, const Point3& end, bool cuts) {
    ChainElement m;
    m.cut = cuts;
    m.isline = true;
    m.p1 = runStart;
    m.p2 = end;
    return m;
}

}  // namespace

double EndTolerance(const ISettingsStore& settings) {
    return SettingNumber(settings, "Options", "DXFCOU", 0.0003);
}

void FinishChain(ElementList& chain) { FinishChainFrom(chain, FinishPoint{}); }

FinishPoint FinishChainFrom(ElementList& chain, const FinishPoint& from) {
    MORV_TRACE("FinishChainFrom");
    // The element before `from.resume` is a cutting or a skip element: no
    // run of pen-up moves, and so no "@", reaches back past it.
    const std::size_t base = from.resume;
    SpreadAt(chain, base);

    // Step 2, one forward pass that writes the finished chain anew, so that
    // the moves it places cost nothing however many runs there are. The
    // finished chain is written over the chain itself for as long as it
    // places no move of its own: a chain finished before is then gone
    // through without taking any memory. The element written at place k has
    // always been read by then.
    const std::size_t n = chain.size();
    ElementList out;          // the finished chain from `base` on, once apart
    bool apart = false;       // the finished chain is written to `out`
    std::size_t written = base;  // elements of the finished chain so far
    std::size_t i = base;        // the element being read
    bool runOpen = n == 1 && chain[0].jumpflag == jfBang;
    Point3 runStart;
    // Where the last pen-up element that is not skip stands in the finished
    // chain.
    std::size_t lastPenUp = from.lastPenUp;
    // Where the pen-up moves at the end of the finished chain begin, and the
    // last pen-up move before them: where the next call takes up.
    FinishPoint next{base, from.lastPenUp};
    auto at = [&](std::size_t k) -> const ChainElement& { return apart && k >= base ? out[k - base] : chain[k]; };

    auto emit = [&](const ChainElement& e) {
        if (!apart && written > i) {
            // A second element for one read: from here on the finished
            // chain is longer than what has been read.
            out.reserve(n - base + (n - base) / 4 + 1);
            out.assign(chain.begin() + static_cast<std::ptrdiff_t>(base),
                       chain.begin() + static_cast<std::ptrdiff_t>(written));
            apart = true;
        }
        if (apart) out.push_back(e);
        else chain[written] = e;
        if (PenUp(e) && !e.skip) {
            if (lastPenUp == SIZE_MAX || lastPenUp + 1 != written) next = FinishPoint{written, lastPenUp};
            lastPenUp = written;
        } else {
            next = FinishPoint{written + 1, lastPenUp};
        }
        ++written;
    };
    auto closeRun = [&](const ChainElement& closer) {
        emit(MergedMove(runStart, closer.p2, closer.jumpflag == jfBang));
        runOpen = false;
    };

    for (; i < n; ++i) {
        ChainElement e = chain[i];
        if (e.skip) {
            emit(e);
            continue;
        }
        if (e.jumpflag == jfClose) {
            if (lastPenUp != SIZE_MAX) {
                e.p2.x = at(lastPenUp).p2.x;
                e.p2.y = at(lastPenUp).p2.y;
                e.jumpflag = jfNone;
            }
        }
        if (runOpen && !PenUp(e)) {
            // A run can only stand open before a cutting element when pen-up
            // moves were already dead: end the run where this element starts
            // and keep the element as it is.
            emit(MergedMove(runStart, e.p1, false));
            runOpen = false;
        }
        if (i + 1 == n) {
            if (runOpen) {
                e.skip = true;
                emit(e);
                closeRun(e);
            } else {
                emit(e);
            }
            break;
        }
        const ChainElement& following = chain[i + 1];
        if (PenUp(e) && PenUp(following) && !following.skip) {
            if (e.jumpflag != jfAt) {
                e.skip = true;
                if (!runOpen) {
                    runStart = e.p1;
                    runOpen = true;
                    emit(e);
                } else if (e.jumpflag == jfBang || e.jumpflag == jfClose) {
                    emit(e);
                    closeRun(e);
                } else {
                    emit(e);
                }
            } else {
                emit(e);
            }
        } else if (runOpen) {
            e.skip = true;
            emit(e);
            closeRun(e);
        } else {
            emit(e);
        }
    }
    if (apart && base == 0) {
        chain = std::move(out);
    } else if (apart) {
        chain.resize(base);
        chain.insert(chain.end(), std::make_move_iterator(out.begin()), std::make_move_iterator(out.end()));
    }
    return next;
}

ChainSummary SummarizeChain(const ElementList& chain, double tolerance) {
    MORV_TRACE("SummarizeChain");
    ChainSummary s;
    bool inSub = false;
    std::size_t first = 0;
    for (std::size_t i = 0; i < chain.size(); ++i) {
        const ChainElement& e = chain[i];
        if (e.skip) continue;
        if (PenUp(e)) {
            if (inSub) {
                if (Distance(chain[first].p1, e.p1) <= tolerance) ++s.nclosed;
                else ++s.nopen;
                inSub = false;
            }
            continue;
        }
        ++s.nsegs;
        if (e.p1.x == e.p2.x && e.p1.y == e.p2.y && e.sweep != 360 && e.sweep != -360) ++s.npoints;
        else s.hasgeom = true;
        if (!inSub) {
            inSub = true;
            first = i;
        }
    }
    if (inSub) {
        if (Distance(chain[first].p1, chain.back().p2) <= tolerance) ++s.nclosed;
        else ++s.nopen;
    }

    if (s.nclosed == 1 && s.nopen == 0) {
        if (s.nsegs >= 4) {
            s.hand = CalcHand(chain) >= 0 ? 1 : 0;
        } else if (s.nsegs >= 2) {
            // The enclosed area tells the true sense of two or three
            // elements, arcs included; the turning sum only when there is
            // no area to speak of.
            double area = SignedArea2(chain);
            if (area != 0) s.hand = area < 0 ? 1 : 0;
            else s.hand = TurningSum(chain) >= 0 ? 1 : 0;
        } else {
            for (const ChainElement& e : chain) {
                if (e.cut && !e.skip) {
                    s.hand = e.sweep >= 0 ? 1 : 0;
                    break;
                }
            }
        }
    }
    return s;
}

void ApplySummary(ShapeSlot& slot, const ChainSummary& s) {
    slot.nclosed = s.nclosed;
    slot.nopen = s.nopen;
    slot.npoints = s.npoints;
    slot.nsegs = s.nsegs;
    slot.hasgeom = s.hasgeom;
    if (s.hand >= 0) slot.hand = s.hand;
}

void OptimizePath(ElementList& chain, ShapeSlot& slot, double tolerance) {
    MORV_TRACE("OptimizePath");
    if (chain.empty()) Fail(err::SubscriptOutOfRange, "Subscript out of range");
    FinishChain(chain);
    ApplySummary(slot, SummarizeChain(chain, tolerance));
}

void OptimizePath(ElementList& chain, int slot, const ISettingsStore& settings) {
    if (slot < 0 || slot >= kSlotCount) Fail(err::SubscriptOutOfRange, "Subscript out of range");
    OptimizePath(chain, ShapeSlots[static_cast<std::size_t>(slot)], EndTolerance(settings));
}

}  // namespace morv
