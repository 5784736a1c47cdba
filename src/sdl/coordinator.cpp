#include "sdl/coordinator.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

#include "core/chain_functions.h"
#include "core/globals.h"
#include "core/math_functions.h"
#include "core/numtext.h"
#include "core/tracer.h"
#include "sdl/sdl_text.h"
#include "toolpath/optimize_path.h"

namespace morv {

namespace {

double Num(std::string_view text) {
    auto v = ParseNumber(text);
    if (!v) Fail(err::TypeMismatch, "Type mismatch");
    return *v;
}

int16_t Flag(std::string_view text) { return ToInt16(Num(text)); }

double Sign(double v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

// |k| beyond 1 by rounding alone (a tangent at the exact limit the parser
// admits) is taken as 1; anything further has no tangent.
double ClampUnit(double k) {
    constexpr double kSlack = 1e-9;
    if (k > 1 && k <= 1 + kSlack) return 1;
    if (k < -1 && k >= -1 - kSlack) return -1;
    if (!(k >= -1 && k <= 1)) Fail(err::InvalidArgument, "Invalid procedure call or argument");
    return k;
}

bool Finite(const Point3& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Cosine and sine of an angle in degrees, exact on the axes, so that a
// square drawn along them closes exactly where it began.
double CosDeg(double deg) {
    double c = 0, s = 0;
    if (AxisCosSin(deg, c, s)) return c;
    return std::cos(DtR(deg));
}
double SinDeg(double deg) { return CosDeg(deg - 90); }

// Pen positions closer than this are taken as the same point by reflect and
// mirror, which need a line between two distinct points.
constexpr double kSamePoint = 1e-9;

}  // namespace

ShapeTooLarge::ShapeTooLarge(std::size_t bound)
    : MorvError(err::OutOfMemory, "The shape would have more than " + std::to_string(bound) + " elements") {}

namespace {
constexpr int kUserInterrupt = 18;
}  // namespace

ShapeRunStopped::ShapeRunStopped() : MorvError(kUserInterrupt, "User hit ESC") {}

void Coordinator::Room(std::size_t n) const {
    if (WorkChain.size() + DChain.size() + n > MaxElements) throw ShapeTooLarge(MaxElements);
}

ChainElement& Coordinator::AdjArray() {
    MORV_TRACE("AdjArray");
    Room(1);
    return WorkChain.emplace_back();
}

ChainElement& Coordinator::AdjDChain() {
    MORV_TRACE("AdjDChain");
    Room(1);
    return DChain.emplace_back();
}

void Coordinator::Reset() {
    CurHeading = 90.0;
    CurX = CurY = OrgX = OrgY = 0;
    WorkChain.clear();
    DChain.clear();
    finished_ = FinishPoint{};
    scanned_ = 0;
    lastPenUp_ = penUpBefore_ = SIZE_MAX;
}

void Coordinator::Coordinate(const std::vector<std::string>& tokens) {
    MORV_TRACE("Coordinate");
    Reset();
    // Often enough that Esc acts at once, rarely enough to cost nothing.
    constexpr std::size_t kStopEvery = 4096;
    std::size_t done = 0;
    for (const std::string& t : tokens) {
        if (Stop && ++done % kStopEvery == 0 && Stop()) throw ShapeRunStopped();
        RunToken(t);
    }
    CheckFinite();
}

void Coordinator::RunToken(const std::string& token) {
    if (token.size() < 3) return;
    const std::string_view code = std::string_view(token).substr(0, 3);
    if (code == "%  " || code == "^  ") {
        int n = ToInt16(Num(std::string_view(token).substr(2)));
        if (code == "%  ") Co_Reflect(n);
        else Co_Mirror(n);
        return;
    }
    const std::string_view argText = std::string_view(token).substr(3);
    if (code == "HED") {
        Co_HED(Num(argText));
        return;
    }
    if (code == "ABS") {
        CurHeading = ToInt16(Num(argText));
        return;
    }
    if (code == "&  ") {
        Co_Hash();
        return;
    }
    const auto a = SplitArgs(argText);
    const std::size_t n = a.size();
    if (code == "TRA" && (n == 1 || n == 2)) {
        double d = Num(a[0]), h = n == 2 ? Num(a[1]) : 0;
        AdjArray();
        Co_TRA(d, h);
    } else if (code == "LIN" && n == 2) {
        Co_LIN(Num(a[0]), Num(a[1]));
    } else if (code == "MOV" && n == 2) {
        Co_ORG(Num(a[0]), Num(a[1]));
    } else if (code == "JHS" && (n == 2 || n == 3)) {
        double d = Num(a[0]), h = n == 3 ? Num(a[1]) : 0;
        int16_t f = Flag(a[n - 1]);
        AdjArray();
        Co_JHS(d, h, f);
    } else if (code == "ARC" && (n == 2 || n == 3)) {
        double deg = Num(a[0]), r = Num(a[1]), h = n == 3 ? Num(a[2]) : 0;
        AdjArray();
        Co_ARC(deg, r, h);
    } else if (code == "CRV" && (n == 4 || n == 5)) {
        int16_t f = Flag(a[0]);
        double sign = Num(a[1]), d = Num(a[2]), off = Num(a[3]), h = n == 5 ? Num(a[4]) : 0;
        AdjArray();
        Co_CRV(f, sign, d, off, h);
    } else if (code == "WHS" && (n == 3 || n == 4)) {
        double deg = Num(a[0]), r = Num(a[1]), h = n == 4 ? Num(a[2]) : 0;
        int16_t f = Flag(a[n - 1]);
        AdjArray();
        Co_WHS(deg, r, h, f);
    } else if (code == "TLN" && n == 5) {
        double r1 = Num(a[0]), r2 = Num(a[1]), h = Num(a[2]), d = Num(a[3]);
        int16_t f = Flag(a[4]);
        AdjArray();
        Co_TLN(r1, r2, h, d, f);
    }
}

void Coordinator::CheckFinite() const {
    bool ok = std::isfinite(CurX) && std::isfinite(CurY) && std::isfinite(CurHeading);
    for (const ElementList* list : {&WorkChain, &DChain}) {
        for (const ChainElement& e : *list) {
            if (!ok) break;
            ok = Finite(e.p1) && Finite(e.p2) && Finite(e.center) && std::isfinite(e.sweep);
        }
    }
    if (!ok) Fail(err::Overflow, "Overflow");
}

void Coordinator::Co_HED(double t) {
    MORV_TRACE("Co_HED");
    CurHeading -= t;
    if (CurHeading < 0) CurHeading += 360;
    if (CurHeading >= 360) CurHeading -= 360;
}

void Coordinator::Co_Hash() {
    MORV_TRACE("Co_Hash");
    ChainElement& e = AdjArray();
    e.cut = true;
    e.isline = true;
    e.p1 = Point3{CurX, CurY, 0};
    e.jumpflag = jfClose;
}

namespace {
void PointMove(Coordinator& c, double x, double y, bool cut) {
    if (x == c.CurX && y == c.CurY) return;
    ChainElement& e = c.AdjArray();
    e.cut = cut;
    e.isline = true;
    e.p1 = Point3{c.CurX, c.CurY, 0};
    e.p2 = Point3{x, y, 0};
    c.CurHeading = GetAngle(c.CurX + 1, c.CurY, c.CurX, c.CurY, x, y);
    c.CurX = x;
    c.CurY = y;
}

// The finest step a shape holds as asked: what a program writes with four
// decimals.
constexpr double kHeldStep = 1e-4;

// A line or arc whose length, as its coordinates hold it, is not even
// roughly the length asked for: far out (1E+300) a step of 1 is lost whole,
// and the shape would hold a line of no length where the program draws one.
// (A few units in the last place of large coordinates are no fault.)
void RequireHeld(double asked, double held) {
    if (std::fabs(held - std::fabs(asked)) > std::max(kHeldStep, std::fabs(asked) / 2))
        Fail(err::Overflow, "Overflow: the coordinates are too large to hold the step asked for");
}

void StraightMove(Coordinator& c, double d, bool cut) {
    double dy = SinDeg(c.CurHeading) * d;
    double dx = CosDeg(c.CurHeading) * d;
    ChainElement& e = c.WorkChain.back();
    e.cut = cut;
    e.isline = true;
    e.p1 = Point3{c.CurX, c.CurY, 0};
    c.CurX += dx;
    c.CurY += dy;
    e.p2 = Point3{c.CurX, c.CurY, 0};
    RequireHeld(d, std::hypot(e.p2.x - e.p1.x, e.p2.y - e.p1.y));
}

void ArcMove(Coordinator& c, double deg, double r, bool cut) {
    double base = deg >= 0 ? c.CurHeading + 90 : c.CurHeading - 90;
    double u1x = CosDeg(base) * r, u1y = SinDeg(base) * r;
    double u2x = CosDeg(base - deg) * r, u2y = SinDeg(base - deg) * r;
    ChainElement& e = c.WorkChain.back();
    e.cut = cut;
    e.isline = false;
    e.p1 = Point3{c.CurX, c.CurY, 0};
    e.center = Point3{c.CurX - u1x, c.CurY - u1y, 0};
    c.CurX = c.CurX - u1x + u2x;
    c.CurY = c.CurY - u1y + u2y;
    e.p2 = Point3{c.CurX, c.CurY, 0};
    e.sweep = deg;
    RequireHeld(r, std::hypot(e.p1.x - e.center.x, e.p1.y - e.center.y));
    RequireHeld(r, std::hypot(e.p2.x - e.center.x, e.p2.y - e.center.y));
    c.Co_HED(deg);
}
}  // namespace

void Coordinator::Co_ORG(double x, double y) {
    MORV_TRACE("Co_ORG");
    PointMove(*this, x, y, false);
}

void Coordinator::Co_LIN(double x, double y) {
    MORV_TRACE("Co_LIN");
    PointMove(*this, x, y, true);
}

void Coordinator::Co_TRA(double d, double h) {
    MORV_TRACE("Co_TRA");
    StraightMove(*this, d, true);
    Co_HED(h);
}

void Coordinator::Co_JHS(double d, double h, int16_t flag) {
    MORV_TRACE("Co_JHS");
    StraightMove(*this, d, false);
    WorkChain.back().jumpflag = flag;
    Co_HED(h);
}

void Coordinator::Co_ARC(double deg, double r, double h) {
    MORV_TRACE("Co_ARC");
    ArcMove(*this, deg, r, true);
    Co_HED(h);
}

void Coordinator::Co_WHS(double deg, double r, double h, int16_t flag) {
    MORV_TRACE("Co_WHS");
    ArcMove(*this, deg, r, false);
    WorkChain.back().jumpflag = flag;
    Co_HED(h);
}

void Coordinator::AddConstructionLine(const Point3& a, const Point3& b) {
    ChainElement& e = AdjDChain();
    e.skip = true;
    e.isline = true;
    e.p1 = Point3{a.x, a.y, 0};
    e.p2 = Point3{b.x, b.y, 0};
}

void Coordinator::AddConstructionCircle(const Point3& centre, const Point3& onCircle) {
    ChainElement& e = AdjDChain();
    e.skip = true;
    e.p1 = e.p2 = Point3{onCircle.x, onCircle.y, 0};
    e.center = Point3{centre.x, centre.y, 0};
    e.sweep = 360;
}

void Coordinator::Co_CRV(int16_t flag, double sign, double d, double off, double h) {
    MORV_TRACE("Co_CRV");
    const double heading = CurHeading;
    // A negative distance runs the chord backwards: the arc is built on the
    // reversed chord, so that its centre stays equidistant from both ends and
    // C still turns left and V right along the way the pen goes.
    const double chordHeading = d < 0 ? heading + 180 : heading;
    const double len = std::fabs(d);
    const double half = len / 2;
    double R;
    if (flag == 0) {
        R = off == 0 ? half + 0.0000001 : Sign(off) * std::sqrt(off * off + half * half);
    } else {
        R = half >= off ? half + 0.0000001 : off;
    }
    double A = 2 * RtD(Arcsin(ClampUnit(half / (R * sign))));
    if (R < 0) A = (A * sign + 360) * sign;
    double base = A >= 0 ? chordHeading + 90 + A / 2 : chordHeading - 90 + A / 2;
    const Point3 centre{CurX - std::fabs(R) * CosDeg(base), CurY - std::fabs(R) * SinDeg(base), 0};

    ChainElement& e = WorkChain.back();
    e.cut = true;
    e.isline = false;
    const Point3 s{CurX, CurY, 0};
    e.p1 = s;
    CurX += CosDeg(heading) * d;
    CurY += SinDeg(heading) * d;
    const Point3 end{CurX, CurY, 0};
    e.p2 = end;
    e.center = centre;
    e.sweep = A;
    Co_HED(h);

    const Point3 m = flag == 0 ? LineMidPoint(s, end) : end;
    AddConstructionLine(m, centre);
    AddConstructionLine(s, end);
}

void Coordinator::Co_TLN(double r1, double r2, double h, double d, int16_t flag) {
    MORV_TRACE("Co_TLN");
    const double H = CurHeading;
    double h2 = H - Sign(r1) * h;
    if (h2 < 0) h2 += 360;
    if (h2 >= 360) h2 -= 360;
    const double a1 = r1 >= 0 ? H + 90 : H - 90;
    const Point3 c1{CurX - std::fabs(r1) * CosDeg(a1), CurY - std::fabs(r1) * SinDeg(a1), 0};
    const Point3 c2{c1.x + d * CosDeg(h2), c1.y + d * SinDeg(h2), 0};
    const double D = std::hypot(c2.x - c1.x, c2.y - c1.y);
    if (D == 0) Fail(err::DivisionByZero, "Division by zero");
    const double ux = (c2.x - c1.x) / D, uy = (c2.y - c1.y) / D;
    double q, s;
    if (r2 >= 0) {
        q = std::fabs(r2) - std::fabs(r1);
        s = Sign(r1);
    } else {
        q = std::fabs(r1) + std::fabs(r2);
        r2 = std::fabs(r2);
        s = -Sign(r1);
    }
    const double k = ClampUnit(q / D);
    const double m = std::sqrt(1 - k * k);
    const double nx = ux * m - s * uy * k, ny = s * ux * k + uy * m;
    const double wx = -ny, wy = nx;
    const Point3 t1{c1.x + r1 * wx, c1.y + r1 * wy, 0};
    const Point3 t2{c2.x + s * r2 * wx, c2.y + s * r2 * wy, 0};

    AddConstructionCircle(c1, t1);
    AddConstructionCircle(c2, t2);

    ChainElement& arc = WorkChain.back();
    arc.cut = true;
    arc.isline = false;
    arc.p1 = Point3{CurX, CurY, 0};
    CurX = t1.x;
    CurY = t1.y;
    arc.p2 = t1;
    arc.center = c1;
    arc.sweep = GetAngle(t1.x, t1.y, c1.x, c1.y, arc.p1.x, arc.p1.y);
    Co_HED(arc.sweep);

    ChainElement& line = AdjArray();
    line.cut = true;
    line.isline = true;
    line.p1 = t1;
    CurX = t2.x;
    CurY = t2.y;
    line.p2 = t2;

    if (flag == 1 || flag == 2) {
        const double Hn = CurHeading;
        const double extra = flag == 2 ? h : 0;
        double deg;
        if (s > 0) {
            double axis = Hn < 90 ? 0 : Hn < 180 ? 90 : Hn < 270 ? 180 : 270;
            deg = Hn - axis + extra;
        } else {
            double axis = Hn < 90 ? 90 : Hn < 180 ? 180 : Hn < 270 ? 270 : 360;
            deg = -(axis - Hn + extra);
        }
        AdjArray();
        Co_ARC(deg, r2, 0);
    }
}

std::size_t Coordinator::SubChainStart() {
    // The finished chain before finished_.resume no longer changes: its
    // pen-up elements are looked at once, however many commands ask.
    for (; scanned_ < finished_.resume; ++scanned_) {
        if (!WorkChain[scanned_].cut) {
            penUpBefore_ = lastPenUp_;
            lastPenUp_ = scanned_;
        }
    }
    const std::size_t last = WorkChain.size() - 1;
    // What stands from resume on is the pen-up run at the chain's end: the
    // element before the last is found at once.
    for (std::size_t i = last; i-- > scanned_;) {
        if (!WorkChain[i].cut) return i + 1;
    }
    const std::size_t before = lastPenUp_ != SIZE_MAX && lastPenUp_ >= last ? penUpBefore_ : lastPenUp_;
    return before == SIZE_MAX ? 0 : before + 1;
}

bool Coordinator::TakeSubChain(Point3& s, bool needsLine) {
    if (!WorkChain.empty()) finished_ = FinishChainFrom(WorkChain, finished_);
    if (std::hypot(CurX - OrgX, CurY - OrgY) <= kSamePoint) return false;
    if (WorkChain.empty()) return false;
    const std::size_t from = SubChainStart();
    s = from == 0 ? Point3{} : WorkChain[from].p1;
    // A sub-chain that is back at its own start has no line to reflect
    // about; a half turn about that point is still defined.
    if (needsLine && std::hypot(CurX - s.x, CurY - s.y) <= kSamePoint) return false;
    // The copy and its construction line must fit before anything is copied.
    Room(WorkChain.size() - from + 1);
    // Only the sub-chain is copied: the copy is appended to the working
    // chain where it stands, so a command costs the length of what it copies
    // however long the chain before it is.
    RChain.assign(WorkChain.begin() + static_cast<std::ptrdiff_t>(from), WorkChain.end());
    ChainMatrix(RChain, 1, 0, 0, 1, -CurX, -CurY);
    return true;
}

void Coordinator::Co_Reflect(int /*n*/) {
    MORV_TRACE("Co_Reflect");
    Point3 s;
    if (!TakeSubChain(s, true)) return;
    // Reflection about the line from the pen (now the origin) to the
    // sub-chain's start: cos 2θ and sin 2θ straight from that direction.
    const double x = RChain.front().p1.x, y = RChain.front().p1.y;
    const double q = x * x + y * y;
    const double c2 = (x * x - y * y) / q, s2 = 2 * x * y / q;
    ChainMatrixMirrored(RChain, c2, s2, s2, -c2, 0, 0);
    ChainMatrix(RChain, 1, 0, 0, 1, CurX, CurY);
    WorkChain.insert(WorkChain.end(), RChain.rbegin(), RChain.rend());
    AddConstructionLine(RChain.front().p2, RChain.back().p1);
    const ChainElement& last = WorkChain.back();
    CurHeading = GetAngle(last.p1.x + 1, last.p1.y, last.p1.x, last.p1.y, last.p2.x, last.p2.y);
    CurX = last.p2.x;
    CurY = last.p2.y;
}

void Coordinator::Co_Mirror(int /*n*/) {
    MORV_TRACE("Co_Mirror");
    Point3 s;
    if (!TakeSubChain(s, false)) return;
    ChainMatrix(RChain, -1, 0, 0, -1, 0, 0);  // half a turn about the pen
    ChainMatrixReversed(RChain, 1, 0, 0, 1, s.x, s.y);
    // Each element's ends back as they were and its sweep negated back: the
    // copy runs forwards from the pen to S, every arc keeping its sense.
    for (ChainElement& e : RChain) {
        std::swap(e.p1, e.p2);
        if (!e.isline) e.sweep = -e.sweep;
    }
    WorkChain.insert(WorkChain.end(), RChain.begin(), RChain.end());
    AddConstructionLine(RChain.front().p1, RChain.back().p2);
    CurHeading += 180;
    if (CurHeading >= 360) CurHeading -= 360;
    CurX = WorkChain.back().p2.x;
    CurY = WorkChain.back().p2.y;
}

}  // namespace morv
