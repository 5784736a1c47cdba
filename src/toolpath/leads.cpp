#include "toolpath/leads.h"

#include <algorithm>
#include <cmath>

#include "core/math_functions.h"
#include "core/tracer.h"

namespace morv {

namespace {

double Sgn(double v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

// The point at fraction f along an element from its start.
Point3 PointAlong(const ChainElement& el, int percent) {
    Point3 p = el.p1;
    if (el.isline) {
        p.x = (percent * el.p2.x + (100 - percent) * el.p1.x) / 100;
        p.y = (percent * el.p2.y + (100 - percent) * el.p1.y) / 100;
    } else {
        // The start turned about the centre by f * sweep, clockwise for a
        // positive sweep.
        double a = DtR(percent / 100.0 * el.sweep - 90);
        double dx = el.center.x - el.p1.x, dy = el.center.y - el.p1.y;
        p.x = el.center.x + std::sin(a) * dx - std::cos(a) * dy;
        p.y = el.center.y + std::cos(a) * dx + std::sin(a) * dy;
    }
    return p;
}

ChainElement LeadElement(bool line, int16_t kind) {
    ChainElement el;
    el.cut = true;
    el.isline = line;
    el.compsw = line;
    el.leadkind = kind;
    el.color = kind == 1 ? kLeadInColor : kLeadOutColor;
    return el;
}

}  // namespace

void Addlilo(ElementList& chain, int side, double D, double segment, int percent) {
    MORV_TRACE("Addlilo");
    percent = std::clamp(percent, 0, 100);
    const double L = 0.75 * D;
    const double s = side == 0 ? 1 : -1;  // the left side's signs

    // Contour: the first to the last cutting element.
    std::size_t last = chain.size();
    for (std::size_t i = chain.size(); i-- > 0;) {
        if (chain[i].cut) {
            last = i;
            break;
        }
    }
    if (last == chain.size()) return;  // nothing to lead into
    std::size_t j = 0;
    while (!chain[j].cut && j < last) ++j;
    // A contour that starts at the chain's very last element is neither
    // turned nor split.
    const bool movable = j + 1 < chain.size();

    // Start segment: one rotation per whole number above 1 (2.5 rotates
    // twice); a full turn of the contour changes nothing, so only the rest
    // of the division is done.
    if (movable && segment > 1 && std::isfinite(segment)) {
        const double turns = std::ceil(segment - 1);
        const std::size_t len = last - j + 1;
        const auto k = static_cast<std::size_t>(std::fmod(turns, static_cast<double>(len)));
        std::rotate(chain.begin() + static_cast<std::ptrdiff_t>(j),
                    chain.begin() + static_cast<std::ptrdiff_t>(j + k),
                    chain.begin() + static_cast<std::ptrdiff_t>(last + 1));
    }

    // Start point inside the segment: split it, the head going to the end.
    if (movable && percent != 0 && percent != 100) {
        ChainElement& el = chain[j];
        const Point3 p = PointAlong(el, percent);
        const double f = percent / 100.0;
        ChainElement head = el;
        head.p2.x = p.x;
        head.p2.y = p.y;
        el.p1.x = p.x;
        el.p1.y = p.y;
        if (!el.isline) {
            head.sweep = f * el.sweep;
            el.sweep = (1 - f) * el.sweep;
        }
        head.elelen = f * el.elelen;
        el.elelen -= head.elelen;
        chain.insert(chain.begin() + static_cast<std::ptrdiff_t>(last + 1), head);
        ++last;
    }

    // The leads: in1, in2 before the contour, out1, out2 behind it.
    const ChainElement& firstEl = chain[j];
    const ChainElement& lastEl = chain[last];
    const Point3 S = firstEl.p1;
    const Point3 E = lastEl.p2;

    ChainElement in2 = LeadElement(false, 1);
    in2.center = firstEl.isline ? PointOffset(S, firstEl.p2, -s * L)
                                : AxelOffset(S, firstEl.center, -s * Sgn(firstEl.sweep) * L);
    in2.p2 = S;
    in2.p1 = PointOffset(in2.center, S, s * L);
    in2.sweep = -s * 90;
    ChainElement in1 = LeadElement(true, 1);
    in1.p2 = in2.p1;
    in1.p1 = PointOffset(in2.p1, in2.center, -s * L);

    ChainElement out1 = LeadElement(false, 2);
    out1.center = lastEl.isline ? PointOffset(E, lastEl.p1, s * L)
                                : AxelOffset(E, lastEl.center, -s * Sgn(lastEl.sweep) * L);
    out1.p1 = E;
    out1.p2 = PointOffset(out1.center, E, -s * L);
    out1.sweep = -s * 90;
    ChainElement out2 = LeadElement(true, 2);
    out2.p1 = out1.p2;
    out2.p2 = PointOffset(out2.p1, out1.center, s * L);

    const auto at = [&chain](std::size_t i) { return chain.begin() + static_cast<std::ptrdiff_t>(i); };
    chain.insert(at(last + 1), {out1, out2});
    chain.insert(at(j), {in1, in2});
    if (j > 0) chain[j - 1].p2 = in1.p1;
    const std::size_t out2At = last + 4;
    if (out2At + 1 < chain.size()) chain[out2At + 1].p1 = out2.p2;
}

}  // namespace morv
