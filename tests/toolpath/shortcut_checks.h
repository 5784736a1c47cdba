#pragma once
// The double-precision shortcuts of the decimal geometry against their exact
// paths: from any bytes, points, segments and arcs placed where the quick
// tests are hardest (near round values moved by a few units of the 10th to
// 22nd decimal, lines and circles nearly tangent, points near an arc's ends
// and on the rays through them), and every primitive's answer taken once as
// it is and once inside an ExactPathScope. The two must agree to the digit:
// the count, every point it wrote, the failure and its text. Also each
// estimate of exact_sign.h that tells a sign, against the exact one. Shared
// by the fuzz target shortcuts_fuzz and by the test that feeds it random
// bytes.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/math_functions.h"
#include "core/tracer.h"
#include "toolpath/decimal_geometry.h"
#include "toolpath/exact_path.h"
#include "toolpath/exact_sign.h"

namespace morv::shortcut_checks {

// The bytes read one by one; zeros once they run out.
class Bytes {
public:
    Bytes(const uint8_t* data, std::size_t size) : p_(data), end_(data + size) {}
    uint8_t Byte() { return p_ < end_ ? *p_++ : 0; }
    int Int16() { return static_cast<int16_t>(Byte() << 8 | Byte()); }
    double Unit() { return Int16() / 32768.0; }  // [-1, 1)

private:
    const uint8_t* p_;
    const uint8_t* end_;
};

// A value near a round one: a whole number of up to four decimals, moved
// by a few units of a decimal from the 10th to the 22nd; or any Decimal
// below 1e15 (beyond that, where coordinates reach 1e28, the quick
// direction of DecPointOnArc answers where the exact steps' arctangent
// overflows: left as it is).
inline Decimal Value(Bytes& b) {
    const uint8_t mode = b.Byte();
    const int base = b.Int16();
    if (mode % 16 == 15) {
        UInt128 c = 0;
        for (int i = 0; i < 12; ++i) c = c << 8 | b.Byte();
        const int scale = b.Byte() % 29;
        c %= decimal_detail::kPow10Wide[static_cast<std::size_t>(std::min(15 + scale, 28))];
        return Decimal::FromParts(c, scale, (mode & 16) != 0);
    }
    const Decimal round = Decimal::FromParts(static_cast<UInt128>(std::abs(base)), (mode >> 4) % 5, base < 0);
    if (mode % 4 == 0) return round;
    const auto move = static_cast<int8_t>(b.Byte());
    return round + Decimal::FromParts(static_cast<UInt128>(std::abs(move)), 10 + (mode >> 2) % 13, move < 0);
}

// A small distance off: none, or 1e-6 down to 1e-14 either way.
inline double Off(Bytes& b) {
    const uint8_t k = b.Byte();
    if (k % 3 == 0) return 0;
    return (k & 128 ? -1 : 1) * std::pow(10.0, -6 - (k >> 2) % 9);
}

struct Arc {
    Decimal cx, cy, x1, y1, x2, y2, sweep;
    double r = 1;
};

// An arc about a centre near a round value, its ends on its circle (as
// doubles turned into Decimals) or a hair off it; the sweep any, or a whole
// turn.
inline Arc MakeArc(Bytes& b) {
    Arc a;
    a.cx = Value(b);
    a.cy = Value(b);
    a.r = std::fabs(Value(b).ToDouble()) + 1e-3;
    const double start = b.Unit() * 360, cxd = a.cx.ToDouble(), cyd = a.cy.ToDouble();
    const uint8_t kind = b.Byte();
    const double sweep = kind % 8 == 0 ? (kind & 8 ? 360 : -360) : b.Unit() * 360;
    a.sweep = Decimal(sweep);
    const double end = start - sweep, rad = kPi / 180;
    const double off = Off(b);
    a.x1 = Decimal(cxd + a.r * std::cos(start * rad));
    a.y1 = Decimal(cyd + a.r * std::sin(start * rad));
    a.x2 = Decimal(cxd + (a.r + off) * std::cos(end * rad));
    a.y2 = Decimal(cyd + (a.r + off) * std::sin(end * rad));
    return a;
}

// A point of the arc's plane: any, near one of its ends, or on its circle
// (or a hair off it) at any direction.
inline DecPoint PointNear(Bytes& b, const Arc& a) {
    const uint8_t kind = b.Byte() % 4;
    if (kind == 0) return {Value(b), Value(b)};
    if (kind == 1) {
        const bool start = b.Byte() & 1;
        const double d = Off(b) * 5;
        return {(start ? a.x1 : a.x2) + Decimal(d), (start ? a.y1 : a.y2) + Decimal(Off(b) * 5)};
    }
    const double at = b.Unit() * kPi, r = a.r + Off(b);
    return {Decimal(a.cx.ToDouble() + r * std::cos(at)), Decimal(a.cy.ToDouble() + r * std::sin(at))};
}

// A segment: between any two points, or along a line that passes the arc's
// centre at its radius or a hair more or less (nearly tangent).
inline std::array<Decimal, 4> SegmentNear(Bytes& b, const Arc& a) {
    if (b.Byte() % 2 == 0) {
        const DecPoint p = PointNear(b, a), q = PointNear(b, a);
        return {p.x, p.y, q.x, q.y};
    }
    const double dir = b.Unit() * kPi, d = a.r + Off(b), half = std::fabs(b.Unit()) * 2 * a.r + 1e-6;
    const double fx = a.cx.ToDouble() + d * std::cos(dir), fy = a.cy.ToDouble() + d * std::sin(dir);
    const double ux = -std::sin(dir), uy = std::cos(dir), along = b.Unit() * a.r;
    return {Decimal(fx + (along - half) * ux), Decimal(fy + (along - half) * uy), Decimal(fx + (along + half) * ux),
            Decimal(fy + (along + half) * uy)};
}

// A second arc: any, or about a centre the sum or difference of the radii
// away, give or take a hair (nearly tangent circles).
inline Arc ArcNear(Bytes& b, const Arc& a) {
    Arc c = MakeArc(b);
    const uint8_t kind = b.Byte() % 3;
    if (kind == 0) return c;
    const double dir = b.Unit() * kPi;
    const double d = (kind == 1 ? a.r + c.r : std::fabs(a.r - c.r)) + Off(b);
    const double cx = a.cx.ToDouble() + d * std::cos(dir), cy = a.cy.ToDouble() + d * std::sin(dir);
    const Decimal dx = Decimal(cx) - c.cx, dy = Decimal(cy) - c.cy;
    c.cx = c.cx + dx, c.cy = c.cy + dy, c.x1 = c.x1 + dx, c.y1 = c.y1 + dy, c.x2 = c.x2 + dx, c.y2 = c.y2 + dy;
    return c;
}

// What a primitive gave: its values (Decimals by their text, doubles by
// their bits) or its failure's text.
using Answer = std::vector<std::string>;

inline std::string Text(const Decimal& d) { return d.ToString(); }
inline std::string Text(double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return std::to_string(bits);
}
inline std::string Text(int v) { return std::to_string(v); }

// f's answer with the shortcuts and without them, the first difference
// named; empty where they agree.
inline std::string Compare(const char* what, const std::function<Answer()>& f) {
    const auto run = [&] {
        try {
            return f();
        } catch (const MorvError& e) {
            return Answer{"failed: " + e.Description()};
        }
    };
    const Answer quick = run();
    Answer exact;
    {
        const ExactPathScope scope;
        exact = run();
    }
    if (quick == exact) return {};
    std::string s = std::string(what) + ": with shortcuts";
    for (const std::string& v : quick) s += " " + v;
    s += "; exact";
    for (const std::string& v : exact) s += " " + v;
    return s;
}

// Every primitive with shortcuts on what the bytes describe: the first
// difference from its exact path, or empty.
inline std::string Check(const uint8_t* data, std::size_t size) {
    Bytes b(data, size);
    Arc a, c;
    DecPoint p, q;
    std::array<Decimal, 4> s, t;
    int decimals = 0;
    double err = 0;
    try {
        a = MakeArc(b), c = ArcNear(b, a);
        p = PointNear(b, a), q = PointNear(b, a);
        s = SegmentNear(b, a), t = SegmentNear(b, a);
        decimals = b.Byte() % 30;
        err = std::fabs(Off(b)) * 10;
    } catch (const MorvError&) {
        return {};  // (values beyond the Decimals: nothing to check)
    }
    std::string first;
    const auto check = [&](const char* what, const std::function<Answer()>& f) {
        if (first.empty()) first = Compare(what, f);
    };
    const auto arc = [](const Arc& x) { return DecArc(x.cx, x.cy, x.x1, x.y1, x.x2, x.y2, x.sweep); };

    check("DecEqualAt", [&] { return Answer{Text(int(DecEqualAt(p, q, decimals)))}; });
    check("DecGetAngle", [&] { return Answer{Text(DecGetAngle(p.x, p.y, q.x, q.y, s[0], s[1]))}; });
    check("DecAngleFrom", [&] {
        const DecPoint start{a.x1, a.y1}, centre{a.cx, a.cy};
        return Answer{Text(DecAngleFrom(start, centre).To(p))};
    });
    check("DecGetAbsAngle", [&] { return Answer{Text(DecGetAbsAngle(p.x, p.y, a.cx, a.cy))}; });
    check("DecCalcHand", [&] {
        ProfileList list(3);
        const std::array<DecPoint, 4> at = {DecPoint{s[0], s[1]}, p, q, DecPoint{s[2], s[3]}};
        for (std::size_t k = 0; k < list.size(); ++k) {
            list[k].seg = {at[k], at[k + 1]};
            list[k].isline = k != 1;
            list[k].center = {a.cx, a.cy};
            list[k].sweep = k == 1 ? a.sweep : Decimal();
        }
        return Answer{Text(DecCalcHand(list, osLeft)), Text(DecCalcHand(list, osOut))};
    });
    check("DecPointOnArc", [&] { return Answer{Text(int(DecPointOnArc(arc(a), p.x, p.y)))}; });
    check("ClearlyOffNear", [&] {
        // Where it tells the point and all about it off the arc, the exact
        // test finds the point off (the same under both paths).
        const DecArc x = arc(a);
        const bool off = x.ClearlyOffNear(p.x.ToDouble(), p.y.ToDouble(), err);
        return Answer{Text(int(off && DecPointOnArc(x, p.x, p.y)))};
    });
    check("DecFindSegSegIntersect", [&] {
        Decimal ix = 7, iy = 7, jx = 7, jy = 7, kx = 7, ky = 7;
        const DecRun r1(s[0], s[1], s[2], s[3]), r2(t[0], t[1], t[2], t[3]);
        const std::array<double, 8> ends = {s[0].ToDoubleRough(), s[1].ToDoubleRough(), s[2].ToDoubleRough(),
                                            s[3].ToDoubleRough(), t[0].ToDoubleRough(), t[1].ToDoubleRough(),
                                            t[2].ToDoubleRough(), t[3].ToDoubleRough()};
        const int n1 = DecFindSegSegIntersect(s[0], s[1], s[2], s[3], t[0], t[1], t[2], t[3], ix, iy);
        const int n2 = DecFindSegSegIntersect(s[0], s[1], s[2], s[3], t[0], t[1], t[2], t[3], r1, r2, jx, jy);
        const int n3 = DecFindSegSegIntersect(s[0], s[1], s[2], s[3], t[0], t[1], t[2], t[3], r1, r2, ends, kx, ky);
        return Answer{Text(n1), Text(ix), Text(iy), Text(n2), Text(jx), Text(jy), Text(n3), Text(kx), Text(ky)};
    });
    check("DecFindLineArcIntersects", [&] {
        Decimal p1x, p1y, p2x, p2y;
        const int n = DecFindLineArcIntersects(arc(a), s[0], s[1], s[2], s[3], p1x, p1y, p2x, p2y);
        return Answer{Text(n), Text(p1x), Text(p1y), Text(p2x), Text(p2y)};
    });
    check("DecFindShortLineArcIntersects", [&] {
        // (The points counted alone are the answer: one that misses the arc
        // may be left unwritten.)
        Answer out;
        const std::array<double, 4> rough = {s[0].ToDoubleRough(), s[1].ToDoubleRough(), s[2].ToDoubleRough(),
                                             s[3].ToDoubleRough()};
        const DecSquaredRun run(s[2], s[3], s[0], s[1]);
        for (int way = 0; way < 3; ++way) {
            Decimal p1x, p1y, p2x, p2y;
            const DecArc x = arc(a);
            const int n = way == 0   ? DecFindShortLineArcIntersects(x, s[0], s[1], s[2], s[3], p1x, p1y, p2x, p2y)
                          : way == 1 ? DecFindShortLineArcIntersects(x, s[0], s[1], s[2], s[3], rough, p1x, p1y, p2x,
                                                                     p2y)
                                     : DecFindShortLineArcIntersects(x, s[0], s[1], s[2], s[3], rough, run, true, p1x,
                                                                     p1y, p2x, p2y);
            out.push_back(Text(n));
            if (n >= 1) out.insert(out.end(), {Text(p1x), Text(p1y)});
            if (n >= 2) out.insert(out.end(), {Text(p2x), Text(p2y)});
        }
        return out;
    });
    check("DecFindArcArcIntersects", [&] {
        Answer out;
        for (bool nearTangent : {false, true}) {
            Decimal p1x, p1y, p2x, p2y;
            const DecArc x = arc(a), y = arc(c);
            const int n = nearTangent ? DecFindArcArcIntersectsNearTangent(x, y, p1x, p1y, p2x, p2y)
                                      : DecFindArcArcIntersects(x, y, p1x, p1y, p2x, p2y);
            out.insert(out.end(), {Text(n), Text(p1x), Text(p1y), Text(p2x), Text(p2y)});
        }
        return out;
    });
    check("exact sign", [&] {
        // p.x q.y - p.y q.x + s0 s1 (every term of one degree, so that the
        // integers at one scale make it): the estimate's sign, where it
        // tells one, is the exact one.
        CommonScale scale;
        for (const Decimal* v : {&p.x, &p.y, &q.x, &q.y, &s[0], &s[1]}) scale.Add(*v);
        const auto expr = [&](const auto& of) { return of(p.x) * of(q.y) - of(p.y) * of(q.x) + of(s[0]) * of(s[1]); };
        const int estimate = SignOf(expr([](const Decimal& d) { return Approx::Of(d); }));
        const int exact = SignOf(expr([&](const Decimal& d) { return BigInt::ScaledInteger(d, scale.scale); }));
        return Answer{Text(estimate == kUnknownSign || estimate == exact ? 1 : 0)};
    });
    return first;
}

}  // namespace morv::shortcut_checks
