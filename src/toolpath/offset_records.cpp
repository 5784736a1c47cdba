#include "toolpath/offset_records.h"

#include "toolpath/offset_chain_internal.h"

namespace morv {

namespace {
bool engineRunning = false;
}  // namespace

void OffsetWorkState::StartWork() {
    ProfWork.assign(1, ProfileElement{});
    ProfWorkEmpty = false;
    ProfWorkTop = 0;
}

void OffsetWorkState::AppendFresh() { ProfWork.push_back(kFreshElement); }

namespace {
// The leading fields both records share by name.
template <class From, class To>
void CopyFlags(const From& f, To& t) {
    t.skip = f.skip;
    t.cut = f.cut;
    t.isline = f.isline;
    t.selected = f.selected;
    t.compsw = f.compsw;
    t.color = f.color;
    t.leadkind = f.leadkind;
    t.jumpflag = f.jumpflag;
    t.passkind = f.passkind;
}
}  // namespace

ProfileElement ToProfileElement(const ChainElement& e) {
    ProfileElement p;
    CopyFlags(e, p);
    p.seg.p1 = {e.p1.x, e.p1.y};
    p.seg.p2 = {e.p2.x, e.p2.y};
    p.center = {e.center.x, e.center.y};
    p.sweep = e.sweep;
    return p;
}

ProfileElement& AppendProfileElement(ProfileList& list, const ChainElement& e, const Point3& end,
                                     DecPoint endConverted) {
    ProfileElement& p = list.emplace_back(kFreshElement);
    try {
        CopyFlags(e, p);
        // Equal doubles are the same bits but for the two zeros, which
        // convert alike (a NaN equals nothing and is converted, failing).
        p.seg.p1.x = e.p1.x == end.x ? endConverted.x : Decimal(e.p1.x);
        p.seg.p1.y = e.p1.y == end.y ? endConverted.y : Decimal(e.p1.y);
        p.seg.p2 = {e.p2.x, e.p2.y};
        // A line's centre and sweep are mostly zero, as Decimal(0.0) is.
        if (e.center.x != 0 || e.center.y != 0) p.center = {e.center.x, e.center.y};
        if (e.sweep != 0) p.sweep = e.sweep;
    } catch (...) {
        list.pop_back();
        throw;
    }
    return p;
}

namespace {

// AppendChainElements, where known(k, p) gives the k-th element p's end and
// (an arc's) centre in double, its nearest doubles, where they are known,
// else null.
template <class Known>
void AppendConverted(const ProfileList& list, ElementList& out, Known known) {
    // (Each element copied from a fresh one: value-initialised, it is
    // cleared by a string store, slow to start.)
    static const ChainElement kFresh{};
    out.reserve(out.size() + list.size());
    const ProfileElement* before = nullptr;
    for (const ProfileElement& p : list) {
        ChainElement& e = out.emplace_back(kFresh);
        CopyFlags(p, e);
        const ChainElement* last = before != nullptr ? &out[out.size() - 2] : nullptr;
        e.p1.x = last != nullptr && p.seg.p1.x.Identical(before->seg.p2.x) ? last->p2.x : p.seg.p1.x.ToDouble();
        e.p1.y = last != nullptr && p.seg.p1.y.Identical(before->seg.p2.y) ? last->p2.y : p.seg.p1.y.ToDouble();
        const offset_detail::FlatElement* f = known(static_cast<std::size_t>(&p - list.data()), p);
        e.p2 = f != nullptr ? Point3{f->x2, f->y2, 0} : Point3{p.seg.p2.x.ToDouble(), p.seg.p2.y.ToDouble(), 0};
        // A line's centre and sweep are mostly zero, as the element made
        // here holds them already.
        if (!p.center.x.IsZero() || !p.center.y.IsZero())
            e.center = f != nullptr && !p.isline ? Point3{f->cx, f->cy, 0}
                                                 : Point3{p.center.x.ToDouble(), p.center.y.ToDouble(), 0};
        if (!p.sweep.IsZero()) e.sweep = p.sweep.ToDouble();
        before = &p;
    }
}

}  // namespace

void AppendChainElements(const ProfileList& list, ElementList& out) {
    AppendConverted(list, out,
                    [](std::size_t, const ProfileElement&) -> const offset_detail::FlatElement* { return nullptr; });
}

void AppendChainElements(const ProfileList& list, ElementList& out, const OutputDoubles& made) {
    std::size_t cutting = 0;  // made.list's cutting elements before the k-th
    AppendConverted(list, out, [&](std::size_t k, const ProfileElement& p) -> const offset_detail::FlatElement* {
        if (k >= made.list.size()) return nullptr;
        const ProfileElement& m = made.list[k];
        if (m.skip || !m.cut) return nullptr;
        const offset_detail::FlatElement* f = cutting < made.flat.size() ? &made.flat[cutting] : nullptr;
        ++cutting;
        const bool same = m.isline == p.isline && m.seg.p2.x.Identical(p.seg.p2.x) &&
                          m.seg.p2.y.Identical(p.seg.p2.y) &&
                          (p.isline || (m.center.x.Identical(p.center.x) && m.center.y.Identical(p.center.y)));
        return same ? f : nullptr;
    });
}

ChainElement ToChainElement(const ProfileElement& p) {
    ChainElement e;
    CopyFlags(p, e);
    e.p1 = {p.seg.p1.x.ToDouble(), p.seg.p1.y.ToDouble(), 0};
    e.p2 = {p.seg.p2.x.ToDouble(), p.seg.p2.y.ToDouble(), 0};
    e.center = {p.center.x.ToDouble(), p.center.y.ToDouble(), 0};
    e.sweep = p.sweep.ToDouble();
    return e;
}

OffsetRunGuard::OffsetRunGuard() : acquired_(!engineRunning) { engineRunning = true; }

OffsetRunGuard::~OffsetRunGuard() {
    if (acquired_) engineRunning = false;
}

bool OffsetEngineRunning() { return engineRunning; }

}  // namespace morv
