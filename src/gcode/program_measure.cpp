#include "gcode/program_measure.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <optional>

#include "core/numtext.h"
#include "core/settings.h"
#include "core/tracer.h"
#include "gcode/gcode_format.h"
#include "gcode/gcode_thread.h"
#include "gcode/gcode_writers.h"
#include "platform/settings_store.h"

namespace morv {

namespace {

using measure::Arc;
using measure::ArcOf;
using measure::Piece;
using measure::Segment;
using measure::Vec;

using measure::Add;
using measure::Cross;
using measure::Dot;
using measure::Len;
using measure::Mul;
using measure::Sub;

Vec Left(Vec t) { return {-t.y, t.x}; }

constexpr double kHalfTurn = 3.141592653589793;
// Two positions this near are one to the controller: the written numbers
// round to 4 decimals.
constexpr double kHair = 2e-4;
// The least turn (radians) the controller takes for a corner: towards the
// tool it trims the moves where their offsets meet, away from it it rounds
// the corner about its point.
constexpr double kConcaveAngle = 0.05;

std::string Place(Vec p, double z) {
    std::string text = Cat("X", NumText(RoundHalfEven(p.x, 4)), " Y", NumText(RoundHalfEven(p.y, 4)));
    if (z != kZUnknown) text += Cat(" (Z", NumText(RoundHalfEven(z, 4)), ")");
    return text;
}

[[noreturn]] void CannotFollow(Vec p, double z, const std::string& why) {
    Fail(err::InvalidArgument, Cat("The controller could not follow the compensated path near ", Place(p, z), ": ",
                                   why));
}

// The words of one block: letters and their numbers, comments left out.
// The G codes the controller model reads, each a bit of Block::g.
constexpr int kCodes[] = {0, 10, 20, 30, 200, 210, 400, 410, 411, 420, 421, 730, 800, 810, 820, 830, 900, 901, 910, 911, 980, 990};

unsigned CodeBit(double code) {
    const long tenths = std::lround(code * 10);
    for (std::size_t k = 0; k < std::size(kCodes); ++k)
        if (kCodes[k] == tenths && std::fabs(code * 10 - static_cast<double>(tenths)) < 1e-6) return 1u << k;
    return 0;
}

struct Block {
    unsigned g = 0;  // the G codes of the block that the model reads (CodeBit)
    std::optional<double> x, y, z, a, i, j, p, d, r;
};

// depthOnX: the X and Z words trade places.
Block ReadBlock(std::string_view text, bool depthOnX) {
    static constexpr double kTens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8, 1e9,
                                       1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};
    const char* p = text.data();
    const char* const e = p + text.size();
    int depth = 0;
    // Blanks count for nothing in a block, inside words too; comments end
    // at their parenthesis, the block at a semicolon.
    const auto skip = [&] {
        while (p < e) {
            const char ch = *p;
            if (depth > 0) {
                if (ch == ')') --depth;
            } else if (ch == '(') {
                ++depth;
            } else if (ch == ';') {
                p = e;
                return;
            } else if (ch != ' ' && ch != '\t') {
                return;
            }
            ++p;
        }
    };
    const auto digit = [](char ch) { return ch >= '0' && ch <= '9'; };
    Block b;
    // A number's characters, for the standard reading of a long one.
    char chars[40];
    for (skip(); p < e; skip()) {
        const char c = *p++;
        const char letter = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
        if (letter < 'A' || letter > 'Z') continue;
        // Its number: a '+' passed over, a '-', then digits and points. Up
        // to 18 digits it is its digits as a whole number over a power of
        // ten, both exact in a double, so the one division rounds it as the
        // standard reading does; longer ones take the standard reading.
        skip();
        if (p < e && *p == '+') {
            ++p;
            skip();
        }
        std::size_t len = 0;
        if (p < e && *p == '-') {
            chars[len++] = '-';
            ++p;
            skip();
        }
        std::uint64_t digits = 0;
        int count = 0, decimals = 0;
        bool point = false, twoPoints = false;
        while (p < e && (digit(*p) || *p == '.')) {
            const char ch = *p++;
            if (len < sizeof chars) chars[len++] = ch;
            if (ch == '.') {
                twoPoints |= point;
                point = true;
            } else {
                digits = digits * 10 + static_cast<std::uint64_t>(ch - '0');
                ++count;
                decimals += point;
            }
            if (p < e && (*p == ' ' || *p == '\t' || *p == '(')) skip();
        }
        double v = 0;
        if (count == 0 || twoPoints) continue;
        if (count > 18 || digits > (std::uint64_t{1} << 53)) {
            if (len >= sizeof chars || std::from_chars(chars, chars + len, v).ec != std::errc()) continue;
        } else {
            v = static_cast<double>(digits) / kTens[decimals];
            if (len > 0 && chars[0] == '-') v = -v;
        }
        switch (letter) {
        case 'G': b.g |= CodeBit(v); break;
        case 'X': (depthOnX ? b.z : b.x) = v; break;
        case 'Y': b.y = v; break;
        case 'Z': (depthOnX ? b.x : b.z) = v; break;
        case 'A': b.a = v; break;
        case 'I': b.i = v; break;
        case 'J': b.j = v; break;
        case 'P': b.p = v; break;
        case 'D': b.d = v; break;
        case 'R': b.r = v; break;
        default: break;
        }
    }
    return b;
}

// The bit of a code given in tenths (410 for G41), worked out as the
// program is compiled.
constexpr unsigned Bit(int tenths) {
    for (std::size_t k = 0; k < std::size(kCodes); ++k)
        if (kCodes[k] == tenths) return 1u << k;
    return 0;
}

template <int Tenths>
bool Has(const Block& b) {
    constexpr unsigned kBit = Bit(Tenths);
    static_assert(kBit != 0, "not a code the model reads");
    return (b.g & kBit) != 0;
}

// The controller: where the tool's centre goes for the blocks it reads.
class Controller {
public:
    Controller(bool absIJ, double tableRadius, bool depthOnX)
        : absIJ_(absIJ), tableRadius_(tableRadius), depthOnX_(depthOnX) {}

    void Read(std::string_view line) {
        const Block b = ReadBlock(line, depthOnX_);
        aFrom_ = a_;
        if (Has<200>(b)) Units(25.4);
        if (Has<210>(b)) Units(1);
        if (Has<901>(b)) absIJ_ = true;
        if (Has<911>(b)) absIJ_ = false;
        if (Has<900>(b)) incremental_ = false;
        if (Has<910>(b)) incremental_ = true;
        if (Has<980>(b)) retractToStart_ = true;
        if (Has<990>(b)) retractToStart_ = false;
        if (Has<400>(b)) CompensationOff();
        const bool on[] = {Has<410>(b), Has<420>(b), Has<411>(b), Has<421>(b)};
        for (int k = 0; k < 4; ++k) {
            if (!on[k]) continue;
            Flush();
            side_ = k % 2 == 0 ? 1 : -1;
            const bool dynamic = k >= 2;
            radius_ = dynamic ? (b.d ? *b.d / 2 : 0) : (b.p ? *b.p : tableRadius_);
            entryPending_ = true;
        }
        if (Has<800>(b)) motion_ = -1;
        const std::pair<bool, int> motions[] = {{Has<0>(b), 0},    {Has<10>(b), 1},   {Has<20>(b), 2},
                                                {Has<30>(b), 3},   {Has<730>(b), 73}, {Has<810>(b), 81},
                                                {Has<820>(b), 82}, {Has<830>(b), 83}};
        for (const auto& [given, code] : motions) {
            if (given) motion_ = code;
        }
        if (b.r) cycleR_ = Axis(*b.r, progZ_);
        if (motion_ >= 73 && b.z) cycleBottom_ = Axis(*b.z, progZ_);
        if (b.a) {
            Flush();
            a_ = Axis(*b.a, a_);
        }
        if (!(b.x || b.y || b.z)) {
            // The axis turns alone: where the tool stands.
            if (b.a && side_ == 0 && knownXY_ && motion_ >= 0 && motion_ < 73)
                Emit({motion_ == 0, Segment(tool_, tool_), progZ_, progZ_, a_, aFrom_});
            return;
        }
        if (motion_ >= 73) return Cycle(b);
        if (motion_ < 0) return;
        const Vec to{b.x ? Axis(*b.x, prog_.x) : prog_.x, b.y ? Axis(*b.y, prog_.y) : prog_.y};
        const double z = b.z ? Axis(*b.z, progZ_) : progZ_;
        // A move to where the tool already is in the plane moves in Z alone.
        const bool inPlane = (b.x || b.y) && (motion_ >= 2 || to.x != prog_.x || to.y != prog_.y || !knownXY_);
        if (!knownXY_ && inPlane) {
            // Where the tool stood is not known: the move starts where it ends.
            prog_ = to;
            tool_ = to;
            knownXY_ = true;
        }
        std::optional<Piece> arc;
        if ((motion_ == 2 || motion_ == 3) && inPlane) {
            const bool ccw = motion_ == 3;
            Vec c = absIJ_ ? Vec{b.i.value_or(0), b.j.value_or(0)}
                           : Vec{prog_.x + b.i.value_or(0), prog_.y + b.j.value_or(0)};
            if (b.r && !b.i && !b.j) c = CentreOfRadius(prog_, to, *b.r, ccw);
            arc = Arc(c, prog_, to, ccw, true);
            // P more turns than one.
            const bool comp = Has<410>(b) || Has<420>(b) || Has<411>(b) || Has<421>(b);
            if (b.p && !comp && *b.p > 1) {
                *arc = ArcOf(arc->c, arc->r, arc->a0, arc->sweep + (ccw ? 1 : -1) * 2 * kHalfTurn * (*b.p - 1));
                arc->b = to;
            }
        }
        const bool rapid = motion_ == 0;
        if (side_ != 0 && inPlane) {
            Compensated(arc ? *arc : Segment(prog_, to), rapid, progZ_, z);
        } else if (side_ != 0 && (!buffer_.empty())) {
            // A move in Z alone waits with the move before it, whose end
            // the next corner may still move.
            CentreMove m{rapid, Segment(tool_, tool_), progZ_, z, a_};
            buffer_.push_back(m);
        } else {
            const Piece path = arc ? *arc : Segment(tool_, to);
            Emit({rapid, path, progZ_, z, a_, aFrom_});
            tool_ = to;
        }
        prog_ = to;
        progZ_ = z;
    }

    void Reserve(std::size_t moves) { out_.reserve(moves); }

    std::vector<CentreMove> Finish() {
        Flush();
        return std::move(out_);
    }

private:
    double Axis(double v, double from) const { return incremental_ ? from + v : v; }

    // The unit switched (millimetres a unit): what is known is told anew in it.
    void Units(double mmPerUnit) {
        if (mm_ != 0 && mm_ != mmPerUnit) {
            Flush();
            const double k = mm_ / mmPerUnit;
            prog_ = Mul(prog_, k);
            tool_ = Mul(tool_, k);
            if (progZ_ != kZUnknown) progZ_ *= k;
            radius_ *= k;
            if (cycleR_) *cycleR_ *= k;
            if (cycleBottom_) *cycleBottom_ *= k;
            hasLast_ = false;
        }
        mm_ = mmPerUnit;
    }

    // The centre of an arc given by its radius: the shorter way round for a
    // positive radius, the longer for a negative one.
    static Vec CentreOfRadius(Vec a, Vec b, double r, bool ccw) {
        const Vec chord = Sub(b, a);
        const double d = Len(chord);
        if (d == 0) return a;
        const double h = std::sqrt(std::max(0.0, r * r - d * d / 4));
        const Vec left = Mul(Left(chord), 1 / d);
        const double way = (ccw ? 1 : -1) * (r > 0 ? 1 : -1);
        return Add(Mul(Add(a, b), 0.5), Mul(left, way * h));
    }

    // A move made at one angle of the rotary axis unless it says otherwise.
    void Emit(CentreMove m) {
        if (std::isnan(m.a0)) m.a0 = m.a;
        out_.push_back(m);
    }

    void Flush() {
        for (const CentreMove& m : buffer_) Emit(m);
        buffer_.clear();
    }

    void CompensationOff() {
        Flush();
        side_ = 0;
        entryPending_ = false;
        prog_ = tool_;  // the next move starts where the tool stands
    }

    // The tool's side of a direction of travel.
    Vec Normal(Vec t) const { return Mul(Left(t), side_); }

    // A drilling cycle's hole at the block's position.
    void Cycle(const Block& b) {
        Flush();
        const Vec to{b.x ? Axis(*b.x, prog_.x) : prog_.x, b.y ? Axis(*b.y, prog_.y) : prog_.y};
        const double start = progZ_;
        const double r = cycleR_.value_or(start);
        const double bottom = cycleBottom_.value_or(r);
        double z = start;
        if (!knownXY_) {
            tool_ = prog_ = to;
            knownXY_ = true;
        }
        if (z != kZUnknown && z < r) {
            Emit({true, Segment(tool_, tool_), z, r, a_});
            z = r;
        }
        Emit({true, Segment(tool_, to), z, z, a_});
        tool_ = prog_ = to;
        Emit({true, Segment(to, to), z, r, a_});
        Emit({false, Segment(to, to), r, bottom, a_});
        const double back = retractToStart_ && start != kZUnknown ? std::max(start, r) : r;
        Emit({true, Segment(to, to), bottom, back, a_});
        progZ_ = back;
    }

    // A move in the plane while the compensation is on.
    void Compensated(const Piece& prog, bool rapid, double z0, double z1) {
        const double R = radius_;
        if (entryPending_) {
            entryPending_ = false;
            Entry(prog, rapid, z0, z1);
            return;
        }
        const Piece offset = OffsetOf(prog, z1);
        const Vec S = offset.a;
        const Vec T = buffer_.empty() ? tool_ : buffer_.front().path.b;
        const Vec tPrev = lastTangent_, tCur = measure::TangentAt(prog, 0);
        const double turn = Cross(tPrev, tCur);
        const bool apart = Len(Sub(T, S)) > 1e-7 * std::max(1.0, R);
        // Turning away from the tool's side: the corner's outside. A path
        // that turns back on itself (a cusp) is taken as either, as the
        // offsets show.
        const bool reverses = std::fabs(turn) < 1e-9 && Dot(tPrev, tCur) < 0;
        const bool convex = side_ * turn < 0 && !reverses;
        // A corner of less than the controller's least angle, either way,
        // is neither trimmed nor rounded: the move runs from where the tool
        // stands to its own offset end.
        const double bend = std::atan2(turn, Dot(tPrev, tCur));
        const bool slight = !reverses && std::fabs(bend) <= kConcaveAngle;
        // Ends apart by no more than the rounding of the written numbers
        // are joined straight.
        const bool hair = Len(Sub(T, S)) <= kHair;
        std::optional<Vec> meet;
        if (apart && !hair && !convex && !slight && hasLast_) meet = Meet(lastOffset_, offset, T, tPrev, S, tCur, prog.a);
        Piece path = offset;
        if (meet) {
            // The inside of a corner: the move before ends, and this one
            // starts, where the two offsets meet; where that lies beyond
            // either move, it cannot be made without cutting into the corner.
            if (!Reaches(offset, *meet) || !Ends(lastOffset_, *meet)) {
                CannotFollow(prog.a, z0, "the tool cannot reach into the corner there without cutting into it");
            }
            MoveLastEnd(*meet);
            path = StartedAt(offset, *meet);
        } else if (apart && !hair && slight) {
            path = StartedAt(offset, T);
        } else if (apart && !hair && (convex || reverses)) {
            // Round the outside of the corner about its point: at most a
            // half turn, or the ends lie the other way round and are joined
            // straight.
            // A rapid takes the corner's chord.
            Flush();
            const Piece round = Arc(prog.a, T, S, side_ < 0, false);
            const bool chord = rapid || std::fabs(round.sweep) > kHalfTurn + 1e-9;
            Emit({rapid, chord ? Segment(T, S) : round, z0, z0, a_});
        } else if (apart) {
            Flush();
            Emit({rapid, Segment(T, S), z0, z0, a_});
        }
        Flush();
        buffer_.push_back({rapid, path, z0, z1, a_});
        tool_ = path.b;
        Remember(prog, offset);
    }

    // The first move after G41/G42: from where the tool stands to the
    // move's end offset across the move's last direction.
    void Entry(const Piece& prog, bool rapid, double z0, double z1) {
        const double R = radius_;
        Flush();
        if (!prog.arc) {
            const Vec d = Sub(prog.b, prog.a);
            const double len = Len(d);
            if (!(len > R)) {
                CannotFollow(prog.b, z1, Cat("the move after switching the compensation on (", CoordText(len),
                                             ") is not longer than the compensation radius ", CoordText(R)));
            }
            const Vec n = Normal(Mul(d, 1 / len));
            const Vec E = Add(prog.b, Mul(n, R));
            buffer_.push_back({rapid, Segment(tool_, E), z0, z1, a_});
            tool_ = E;
            Remember(prog, Segment(Add(prog.a, Mul(n, R)), E));
            return;
        }
        const Piece offset = OffsetOf(prog, z1);
        const Vec E = offset.b;
        // A new centre on the end's radius, as far from the start as from E.
        const double rOff = Len(Sub(E, prog.c));
        const Vec u = Mul(Sub(E, prog.c), 1 / rOff);
        const Vec cs = Sub(prog.c, tool_);
        const double den = 2 * (Dot(u, cs) + rOff);
        Piece path = Segment(tool_, E);
        if (std::fabs(den) > 1e-12) {
            const double k = (rOff * rOff - Dot(cs, cs)) / den;
            path = Arc(Add(prog.c, Mul(u, k)), tool_, E, prog.sweep > 0, false);
        }
        buffer_.push_back({rapid, path, z0, z1, a_});
        tool_ = E;
        Remember(prog, offset);
    }

    // The piece from another start near its own: an arc keeps its centre
    // and turns about as far as it did (never the long way round).
    static Piece StartedAt(const Piece& p, Vec from) {
        if (!p.arc) return Segment(from, p.b);
        Piece q = Arc(p.c, from, p.b, p.sweep > 0, false);
        double sweep = q.sweep;
        if (sweep - p.sweep > kHalfTurn) sweep -= 2 * kHalfTurn;
        if (p.sweep - sweep > kHalfTurn) sweep += 2 * kHalfTurn;
        if (sweep == q.sweep) return q;
        q = ArcOf(p.c, q.r, q.a0, sweep);
        q.b = p.b;
        return q;
    }

    // Whether the point, on the piece's line or circle, lies before its end.
    static bool Reaches(const Piece& p, Vec x) {
        if (p.arc) return measure::InSweep(p, x) || Len(Sub(x, p.b)) <= kHair;
        const Vec d = Sub(p.b, p.a);
        return Dot(Sub(x, p.b), d) <= kHair * Len(d);
    }

    // Whether the move before, an arc, can end at the point: it lies on
    // the arc (a line ends anywhere behind its end, even before its start:
    // the entry move runs from where the tool stood).
    static bool Ends(const Piece& p, Vec x) {
        return !p.arc || measure::InSweep(p, x) || Len(Sub(x, p.b)) <= kHair || Len(Sub(x, p.a)) <= kHair;
    }

    // The programmed piece offset by the radius to the tool's side.
    Piece OffsetOf(const Piece& prog, double z) const {
        const double R = radius_;
        if (!prog.arc) {
            const Vec n = Normal(measure::TangentAt(prog, 0));
            return Segment(Add(prog.a, Mul(n, R)), Add(prog.b, Mul(n, R)));
        }
        // Left of a counter-clockwise arc is towards its centre.
        const double r = prog.r - (prog.sweep > 0 ? 1 : -1) * side_ * R;
        if (!(r > 1e-9)) {
            CannotFollow(prog.b, z, Cat("an arc of radius ", CoordText(prog.r),
                                        " is not larger than the compensation radius ", CoordText(R),
                                        " on its inside"));
        }
        return ArcOf(prog.c, r, prog.a0, prog.sweep);
    }

    void Remember(const Piece& prog, const Piece& offset) {
        lastOffset_ = offset;
        lastTangent_ = measure::TangentAt(prog, 1);
        hasLast_ = true;
    }

    // Moves the end of the waiting move (and the moves in Z after it).
    void MoveLastEnd(Vec to) {
        if (buffer_.empty()) return;
        Piece& p = buffer_.front().path;
        p = p.arc ? Arc(p.c, p.a, to, p.sweep > 0, false) : Segment(p.a, to);
        for (std::size_t k = 1; k < buffer_.size(); ++k) buffer_[k].path = Segment(to, to);
        tool_ = to;
    }

    // Where the offsets (taken whole: lines and circles) meet: of the
    // meetings behind the end of the one before (T, direction tPrev) and
    // ahead of the start of the next (S, tNext), the one nearest the
    // programmed corner.
    static std::optional<Vec> Meet(const Piece& p, const Piece& q, Vec T, Vec tPrev, Vec S, Vec tNext, Vec corner) {
        std::vector<Vec> pts;
        if (!p.arc && !q.arc) {
            const Vec d1 = Sub(p.b, p.a), d2 = Sub(q.b, q.a);
            const double den = Cross(d1, d2);
            if (std::fabs(den) < 1e-15 * std::max(1.0, Dot(d1, d1) * Dot(d2, d2))) return std::nullopt;
            pts.push_back(Add(p.a, Mul(d1, Cross(Sub(q.a, p.a), d2) / den)));
        } else if (p.arc != q.arc) {
            const Piece& line = p.arc ? q : p;
            const Piece& circle = p.arc ? p : q;
            const Vec d = Sub(line.b, line.a), f = Sub(line.a, circle.c);
            const double A = Dot(d, d), B = 2 * Dot(f, d), C = Dot(f, f) - circle.r * circle.r;
            const double disc = B * B - 4 * A * C;
            if (A == 0 || disc < 0) return std::nullopt;
            for (double s : {-1.0, 1.0}) pts.push_back(Add(line.a, Mul(d, (-B + s * std::sqrt(disc)) / (2 * A))));
        } else {
            const Vec cc = Sub(q.c, p.c);
            const double dc = Len(cc);
            if (dc == 0 || dc > p.r + q.r || dc < std::fabs(p.r - q.r)) return std::nullopt;
            const double x = (dc * dc + p.r * p.r - q.r * q.r) / (2 * dc);
            const double h = std::sqrt(std::max(0.0, p.r * p.r - x * x));
            const Vec u = Mul(cc, 1 / dc);
            for (double s : {-1.0, 1.0}) pts.push_back(Add(p.c, Add(Mul(u, x), Mul(Left(u), s * h))));
        }
        const double slack = 1e-9 * (1 + Len(Sub(T, S)));
        std::optional<Vec> best;
        for (const Vec& v : pts) {
            if (Dot(Sub(v, T), tPrev) > slack || Dot(Sub(v, S), tNext) < -slack) continue;
            if (!best || Len(Sub(v, corner)) < Len(Sub(*best, corner))) best = v;
        }
        return best;
    }

    bool absIJ_;
    const double tableRadius_;
    const bool depthOnX_;
    double aFrom_ = 0;  // the rotary angle before the block
    bool incremental_ = false;
    double mm_ = 0;  // millimetres a program unit; 0 before the program says
    bool retractToStart_ = true;
    int motion_ = -1;
    std::optional<double> cycleR_, cycleBottom_;
    bool knownXY_ = false;
    Vec prog_;  // the programmed position
    Vec tool_;  // where the tool's centre stands (or will, once the waiting moves are made)
    double progZ_ = kZUnknown;
    double a_ = 0;
    int side_ = 0;  // +1 left, -1 right, 0 off
    double radius_ = 0;
    bool entryPending_ = false;
    std::vector<CentreMove> buffer_;  // a move in the plane whose end may move, and moves in Z after it
    Piece lastOffset_;
    Vec lastTangent_;
    bool hasLast_ = false;
    std::vector<CentreMove> out_;
};

// ---- the measure ---------------------------------------------------------

struct ShapeIndex {
    std::vector<Piece> pieces;        // every element
    std::vector<Piece> boundary;      // the closed chains with their gaps bridged: what tells the sides apart
    // The disc of each piece and the pieces by cells, made when first asked
    // for (a path followed in order seldom needs them).
    std::vector<measure::Ball> balls;
    std::optional<measure::PieceGrid> grid;
    void Look() {
        if (grid) return;
        balls.reserve(pieces.size());
        for (const Piece& p : pieces) balls.push_back(measure::BallOf(p));
        grid.emplace(pieces);
    }
};

Piece ElementPiece(const ChainElement& el) {
    const Vec a{el.p1.x, el.p1.y}, b{el.p2.x, el.p2.y};
    if (el.isline) return Segment(a, b);
    // Sweeps run clockwise positive.
    return Arc({el.center.x, el.center.y}, a, b, el.sweep < 0, std::fabs(el.sweep) >= 359.9999);
}

// Which elements of the shape count: the live ones (not skipped), every
// one, or the ones cut (the cut flag set, not skipped).
enum class Elements { Live, All, Cut };

ShapeIndex IndexShape(const Group& shape, double tolerance, Elements which = Elements::Live) {
    ShapeIndex s;
    for (const GroupChain& c : shape) {
        const ElementList& els = c.elements;
        if (els.empty()) continue;
        std::vector<Piece> chain;
        for (const ChainElement& el : els) {
            if (which != Elements::All && el.skip) continue;
            if (which == Elements::Cut && !el.cut) continue;
            chain.push_back(ElementPiece(el));
        }
        if (chain.empty()) continue;
        s.pieces.insert(s.pieces.end(), chain.begin(), chain.end());
        const Vec first = chain.front().a, last = chain.back().b;
        const bool closed = c.closed || Len(Sub(first, last)) <= std::max(tolerance, 1e-3);
        if (!closed) continue;
        for (std::size_t k = 0; k < chain.size(); ++k) {
            s.boundary.push_back(chain[k]);
            const Vec next = chain[(k + 1) % chain.size()].a;
            if (Len(Sub(chain[k].b, next)) > 0) s.boundary.push_back(Segment(chain[k].b, next));
        }
    }
    return s;
}

double ZAt(const CentreMove& m, double t) { return m.z0 + t * (m.z1 - m.z0); }

double StartAngle(const CentreMove& m) { return std::isnan(m.a0) ? m.a : m.a0; }

std::string Z4(double z) { return NumText(RoundHalfEven(z, 4)); }

// How far the chords a rotary wrap writes in place of an arc of radius r
// may bow from it: pieces of up to twice the step angle (the count of
// pieces is rounded down) or of up to the step length.
double ChordAllowance(double r, const PartLimits& limits) {
    double allowed = 0;
    if (limits.chordAngle > 0) {
        const double half = std::min(limits.chordAngle, 180.0) * kHalfTurn / 180;
        allowed = r * (1 - std::cos(half));
    }
    if (limits.chordLength > 0) {
        const double h = std::min(limits.chordLength / 2, r);
        allowed = std::max(allowed, r - std::sqrt(r * r - h * h));
    }
    return allowed;
}

std::string Refusal(const CentreMove& m, Vec at, const std::string& why) {
    // A move in Z alone is named by the lowest point it reaches.
    const bool upright = !m.path.arc && m.path.a.x == m.path.b.x && m.path.a.y == m.path.b.y;
    const double z = upright ? std::min(m.z0, m.z1) : ZAt(m, measure::ParamNearest(m.path, at));
    return Cat("The program would cut into the part near ", Place(at, z), ": ", why);
}

}  // namespace

std::vector<CentreMove> ToolCentrePath(std::string_view program, bool absIJ, double toolTableRadius, bool depthOnX) {
    Controller controller(absIJ, toolTableRadius, depthOnX);
    // About a move a line.
    controller.Reserve(static_cast<std::size_t>(std::count(program.begin(), program.end(), '\n')) + 1);
    std::size_t start = 0;
    const std::size_t size = program.size();
    while (start < size) {
        std::size_t end = start;
        while (end < size && program[end] != '\r' && program[end] != '\n') ++end;
        if (end > start) controller.Read(program.substr(start, end - start));
        start = end + 1;
    }
    return controller.Finish();
}

double MeasureTolerance(bool metric) { return metric ? 0.005 : 0.0002; }

std::string CutIntoPartProblem(const std::vector<CentreMove>& path, const PartLimits& limits) {
    const double top = limits.top + 1e-9;
    const double tol = limits.tolerance;
    const bool along = limits.rule == FeedRule::AlongPath;
    std::optional<ShapeIndex> shape;
    if (limits.shape) {
        const Elements which = !along ? Elements::Live : limits.cutElementsOnly ? Elements::Cut : Elements::All;
        shape = IndexShape(*limits.shape, tol, which);
    }
    // How far a feed may lie from each piece it runs along.
    std::vector<double> allowed;
    double reach = tol;
    if (shape && along) {
        allowed.reserve(shape->pieces.size());
        for (const Piece& p : shape->pieces) {
            // A chord of the arc bows from it no more than the whole arc does.
            const double bow = p.arc ? std::min(ChordAllowance(p.r, limits),
                                                p.r * (1 - std::cos(std::min(std::fabs(p.sweep), kHalfTurn) / 2)))
                                     : 0;
            allowed.push_back(tol + bow);
            reach = std::max(reach, allowed.back());
        }
    }
    const double need = limits.clearance - tol;
    std::size_t alongHint = SIZE_MAX;  // the piece the last feed ran along
    std::size_t scanned = 0;           // pieces tried one by one
    // The places, by cells.
    std::vector<Piece> placePieces;
    if (limits.rule == FeedRule::AtPlaces) {
        placePieces.reserve(limits.places.size());
        for (const Vec& q : limits.places) placePieces.push_back(Segment(q, q));
    }
    const measure::PieceGrid places(placePieces);
    // The feeds so far, for what a rapid down comes onto.
    std::vector<std::size_t> feeds;
    bool runOn = false;  // the move before was a measured feed clear of the shape
    std::optional<std::pair<Vec, bool>> lastSide;
    for (std::size_t k = 0; k < path.size(); ++k) {
        const CentreMove& m = path[k];
        if (k > 0 && m.a != path[k - 1].a) feeds.clear();  // another face of the work
        if (m.z0 == kZUnknown || m.z1 == kZUnknown) {
            runOn = false;
            continue;
        }
        const double low = std::min(m.z0, m.z1);
        if (m.rapid) {
            runOn = false;
            if (low > top) continue;
            const bool across = Len(Sub(m.path.a, m.path.b)) > tol || m.path.arc;
            if (across) {
                return Refusal(m, low == m.z0 ? m.path.a : m.path.b,
                               Cat("a rapid move runs at Z", NumText(RoundHalfEven(low, 4)),
                                   ", not above the top of the work (", NumText(RoundHalfEven(limits.top, 4)), ")"));
            }
            if (m.z1 >= m.z0) continue;
            // Down onto what the feeds before left standing under the tool.
            double height = limits.top;
            for (std::size_t f = feeds.size(); f-- > 0 && !(height < m.z1);) {
                const CentreMove& cut = path[feeds[f]];
                if (measure::PointToPiece(m.path.b, cut.path).d <= limits.toolRadius + tol)
                    height = std::min(height, std::min(cut.z0, cut.z1));
            }
            if (!(height < m.z1)) {
                return Refusal(m, m.path.b,
                               Cat("a rapid move comes down to Z", NumText(RoundHalfEven(m.z1, 4)),
                                   " onto material standing at Z", NumText(RoundHalfEven(height, 4))));
            }
            continue;
        }
        feeds.push_back(k);
        if (low > top) {
            runOn = false;
            continue;
        }
        if (low < limits.bottom - tol) {
            return Refusal(m, low == m.z0 ? m.path.a : m.path.b,
                           Cat("a feed goes down to Z", Z4(low), ", below the full depth (Z", Z4(limits.bottom), ")"));
        }
        if (limits.rule == FeedRule::AtPlaces) {
            if (m.path.arc || Len(Sub(m.path.b, m.path.a)) > tol)
                return Refusal(m, m.path.a, "the tool feeds sideways in the work, where it only drills");
            double nearest = HUGE_VAL;
            const Vec at = m.path.b;
            places.Near({at.x, at.y, at.x, at.y}, tol,
                        [&](std::size_t i) { nearest = std::min(nearest, Len(Sub(placePieces[i].a, at))); });
            if (!(nearest <= tol)) {
                // Named by the nearest place there is.
                for (const Piece& q : placePieces) nearest = std::min(nearest, Len(Sub(q.a, at)));
                return Refusal(m, m.path.b,
                               limits.places.empty()
                                   ? std::string("the tool goes down where the shape has no hole")
                                   : Cat("the tool goes down ", Z4(nearest), " from the nearest hole of the shape"));
            }
            continue;
        }
        if (!shape) {
            runOn = false;
            continue;
        }
        if (along) {
            // Along one piece of the path, within what it allows: the piece
            // the feed before ran along, or the next, as a path is cut in
            // order, else any piece near it.
            bool on = false;
            const auto fits = [&](std::size_t i) {
                if (on) return;
                on = measure::FarthestBound(m.path, shape->pieces[i], allowed[i]) <= allowed[i];
                if (on) alongHint = i;
            };
            const std::size_t count = shape->pieces.size();
            if (alongHint < count) {
                fits(alongHint);
                fits(alongHint + 1 < count ? alongHint + 1 : 0);
            }
            // Where the path starts, or starts again: every piece in turn,
            // until that has cost as much as the cells would.
            if (!on && !shape->grid && scanned + count <= 4 * count) {
                scanned += count;
                for (std::size_t i = 0; i < count && !on; ++i) fits(i);
            }
            if (!on) {
                shape->Look();
                const measure::Ball ball = measure::BallOf(m.path);
                shape->grid->Near(measure::BoxOf(m.path), reach, [&](std::size_t i) {
                    if (!measure::Apart(ball, shape->balls[i], allowed[i])) fits(i);
                });
            }
            if (on) continue;
            // The point of the feed farthest off the path, of its ends and middle.
            Vec worst = m.path.a;
            double off = -1;
            for (double t : {0.0, 0.5, 1.0}) {
                const Vec q = measure::PointAt(m.path, t);
                double d = HUGE_VAL;
                for (const Piece& p : shape->pieces) d = std::min(d, measure::PointToPiece(q, p).d);
                if (d > off) {
                    off = d;
                    worst = q;
                }
            }
            return Refusal(m, worst,
                           Cat("the tool's centre runs off the path it cuts along (", Z4(off),
                               " from it at the most of its ends and middle; the tolerance is ", Z4(tol), ")"));
        }
        // Nearer the shape than the clearance.
        // Only pieces whose discs come that near are measured.
        std::optional<measure::Nearest> worst;
        const measure::Ball ball = measure::BallOf(m.path);
        shape->Look();
        shape->grid->Near(measure::BoxOf(m.path), std::max(need, 0.0), [&](std::size_t i) {
            if (measure::Apart(ball, shape->balls[i], need)) return;
            const measure::Nearest n = measure::PieceToPiece(m.path, shape->pieces[i]);
            if (!worst || n.d < worst->d) worst = n;
        });
        if (worst && worst->d < need) {
            return Refusal(m, worst->at,
                           Cat("the tool's centre comes within ", NumText(RoundHalfEven(worst->d, 4)),
                               " of the shape, nearer than the tool's radius and the stock to leave (",
                               NumText(RoundHalfEven(limits.clearance, 4)), ")"));
        }
        // The side: a move clear of the shape stays on the side it starts
        // on, so a run of them is asked once.
        if (limits.side != 0 && (!runOn || need <= 0)) {
            const Vec q = m.path.a;
            bool inside = false;
            if (lastSide && lastSide->first.x == q.x && lastSide->first.y == q.y) {
                inside = lastSide->second;
            } else {
                int crossings = 0;
                for (const Piece& p : shape->boundary) crossings += measure::RayCrossings(q, p);
                inside = crossings % 2 == 1;
                lastSide = std::make_pair(q, inside);
            }
            if (inside != (limits.side > 0)) {
                return Refusal(m, q, limits.side > 0 ? "the tool's centre runs outside the shape it cuts inside"
                                                      : "the tool's centre runs inside the shape it cuts outside");
            }
        }
        runOn = true;
    }
    return "";
}

std::string ThreadProblem(const std::vector<CentreMove>& path, const ThreadLimits& t) {
    PartLimits rapids;
    rapids.top = t.top;
    rapids.toolRadius = t.toolRadius;
    rapids.tolerance = t.tolerance;
    rapids.bottom = t.bottom;
    if (std::string problem = CutIntoPartProblem(path, rapids); !problem.empty()) return problem;
    const double tol = t.tolerance, r = t.toolRadius;
    for (const CentreMove& m : path) {
        if (m.rapid || m.z0 == kZUnknown || m.z1 == kZUnknown || std::min(m.z0, m.z1) > t.top + 1e-9) continue;
        // Straight down: where nothing is cut yet but the hole (or beside the stud).
        const bool down = !m.path.arc && Len(Sub(m.path.b, m.path.a)) <= tol && m.z1 < m.z0;
        if (t.external) {
            const double keep = down ? t.majorRadius : t.minorRadius;
            for (const Vec& c : t.centres) {
                const measure::Nearest n = measure::PointToPiece(c, m.path);
                if (n.d - r < keep - tol) {
                    return Refusal(
                        m, n.at,
                        Cat("the tool's edge comes within ", Z4(n.d - r), " of the thread's centre, inside its ",
                            down ? "major" : "minor", " radius (", Z4(keep), ")"));
                }
            }
            continue;
        }
        const double room = down ? t.minorRadius : t.majorRadius;
        double best = HUGE_VAL;
        for (const Vec& c : t.centres) best = std::min(best, measure::FarthestFrom(c, m.path) + r);
        if (!(best <= room + tol)) {
            // Named at the end of the move farther out.
            Vec at = m.path.b;
            if (!t.centres.empty()) {
                double far = -1;
                for (const Vec& q : {m.path.a, m.path.b}) {
                    double d = HUGE_VAL;
                    for (const Vec& c : t.centres) d = std::min(d, Len(Sub(q, c)));
                    if (d > far) {
                        far = d;
                        at = q;
                    }
                }
            }
            return Refusal(m, at,
                           Cat("the tool's edge reaches ", Z4(best), " from the thread's centre, beyond its ",
                               down ? "minor radius (the drilled hole, " : "major radius (", Z4(room), ")"));
        }
    }
    return "";
}

std::string GearProblem(const std::vector<CentreMove>& path, const GearLimits& g) {
    const double tol = g.tolerance;
    // Into the blank (depth) and along it (length), as positive numbers.
    const auto into = [&](Vec p) { return g.depthSign * (g.depthOnY ? p.y : p.x); };
    const auto along = [&](Vec p) { return g.lengthSign * (g.depthOnY ? p.x : p.y); };
    for (const CentreMove& m : path) {
        const measure::Box box = measure::BoxOf(m.path);
        double deepest = -HUGE_VAL, furthest = -HUGE_VAL;
        Vec deepAt = m.path.a, farAt = m.path.a;
        for (const Vec& q : {Vec{box.x0, box.y0}, Vec{box.x1, box.y1}, m.path.a, m.path.b}) {
            if (into(q) > deepest) {
                deepest = into(q);
                deepAt = q;
            }
            if (along(q) > furthest) {
                furthest = along(q);
                farAt = q;
            }
        }
        const bool turns = StartAngle(m) != m.a;
        const double inA = into(m.path.a), inB = into(m.path.b);
        const bool straightOut = !m.path.arc && along(m.path.a) == along(m.path.b) && inB < inA;
        const bool inside = deepest > tol;
        if (m.rapid) {
            if (inside && !(straightOut && !turns && inB <= tol)) {
                return Refusal(m, deepAt, Cat("a rapid move runs ", Z4(deepest), " into the gear blank"));
            }
            continue;
        }
        if (deepest > g.depth + tol) {
            return Refusal(m, deepAt,
                           Cat("a feed goes ", Z4(deepest), " into the gear blank, deeper than the depth of cut (",
                               Z4(g.depth), ")"));
        }
        if (furthest > g.length + tol) {
            return Refusal(m, farAt,
                           Cat("a feed runs ", Z4(furthest), " along the gear blank, beyond the length of cut (",
                               Z4(g.length), ")"));
        }
        if (turns && std::max(inA, inB) > tol) {
            return Refusal(m, m.path.a, "the blank turns while the cutter is in it");
        }
    }
    return "";
}

namespace {

// A rotary wrap's words taken back to the flat shape: the chain turned or
// mirrored for the rotary setup (M, x' = m0 x + m1 y, y' = m2 x + m3 y,
// each a quarter turn or a mirror, so undone by its transpose) after one
// coordinate was scaled to degrees and the other by the aspect ratio.
struct Unwrap {
    std::array<double, 4> m{1, 0, 0, 1};
    double sx = 1, sy = 1;
    Vec Flat(Vec chain) const {
        return {(m[0] * chain.x + m[2] * chain.y) / sx, (m[1] * chain.x + m[3] * chain.y) / sy};
    }
};

std::optional<Unwrap> UnwrapOf(const MQEntry& e, const MeasureSettings& s) {
    // By setup, then by column: milltype 0 with the direction 0, milltype 0
    // with the direction set, milltype set with the direction 0, both set.
    using M = std::array<double, 4>;
    static const std::pair<const char*, std::array<M, 4>> kTurns[] = {
        {"0", {M{0, -1, -1, 0}, M{0, -1, 1, 0}, M{-1, 0, 0, 1}, M{-1, 0, 0, -1}}},
        {"1", {M{0, 1, -1, 0}, M{0, 1, 1, 0}, M{1, 0, 0, 1}, M{1, 0, 0, -1}}},
        {"2", {M{-1, 0, 0, -1}, M{1, 0, 0, -1}, M{0, 1, -1, 0}, M{0, -1, -1, 0}}},
        {"3", {M{-1, 0, 0, 1}, M{1, 0, 0, 1}, M{0, 1, 1, 0}, M{0, -1, 1, 0}}},
        {"5", {M{1, 0, 0, 1}, M{-1, 0, 0, 1}, M{0, 1, -1, 0}, M{0, -1, -1, 0}}},
    };
    Unwrap u;
    bool known = false;
    for (const auto& [setup, turns] : kTurns) {
        if (s.rotarySetup != setup) continue;
        u.m = turns[(e.milltype != 0 ? 2u : 0u) + (s.rotaryDir ? 1u : 0u)];
        known = true;
    }
    const double degrees = e.scaleaxisunits != 0 ? 360 / e.scaleaxisunits : 0;
    u.sx = e.milltype == 0 ? degrees : e.scaleratio2;
    u.sy = e.milltype == 0 ? e.scaleratio2 : degrees;
    if (!known || !std::isfinite(u.sx) || !std::isfinite(u.sy) || u.sx == 0 || u.sy == 0) return std::nullopt;
    return u;
}

// The moves of a rotary wrap in the flat shape: which chain coordinate each
// program word holds (the A word one of them, the axis along the part the
// other), then the chain taken back. Its moves are straight in the words,
// so straight in the flat shape too.
std::vector<CentreMove> Unwrapped(const std::vector<CentreMove>& path, const Unwrap& u, const std::string& setup) {
    const bool aIsY = setup == "0" || setup == "1";  // A on the chain's Y, X words on its X
    const bool linearOnY = setup == "2" || setup == "3";
    const auto chainAt = [&](Vec p, double a) {
        if (aIsY) return Vec{p.x, a};
        return Vec{a, linearOnY ? p.y : p.x};
    };
    std::vector<CentreMove> out;
    out.reserve(path.size());
    for (const CentreMove& m : path) {
        CentreMove f = m;
        f.path = Segment(u.Flat(chainAt(m.path.a, StartAngle(m))), u.Flat(chainAt(m.path.b, m.a)));
        f.a = f.a0 = 0;
        out.push_back(f);
    }
    return out;
}

std::vector<Vec> PlacesOf(const Group& shape) {
    std::vector<Vec> places;
    for (const GroupChain& c : shape)
        for (const ChainElement& el : c.elements)
            if (el.cut && el.isline) places.push_back({el.p2.x, el.p2.y});
    return places;
}

// The centres of a thread: the single position, or the slot's points and
// whole circles.
std::vector<Vec> ThreadCentres(const MQEntry& e, const SlotTable& slots) {
    if (e.multistrat != 1) return {{e.scaleratio1, e.scaleratio2}};
    std::vector<Vec> out;
    if (e.pshape < 0 || e.pshape >= static_cast<int>(slots.size())) return out;
    for (const GroupChain& c : slots[static_cast<std::size_t>(e.pshape)].grp) {
        if (c.elements.size() != 1) continue;
        const ChainElement& el = c.elements.front();
        if (el.skip || el.p1.x != el.p2.x || el.p1.y != el.p2.y) continue;
        if (el.isline) out.push_back({el.p1.x, el.p1.y});
        else if (std::fabs(el.sweep) == 360) out.push_back({el.center.x, el.center.y});
    }
    return out;
}

// The gear axes of a rotary setup: whether the depth axis is Y, the side of
// the cut along the blank, and the side of the depth for the conventional
// and the climb cut. "5" is taken as "0".
std::optional<GearLimits> GearAxesOf(const std::string& setup, int milltype) {
    struct Row {
        const char* setup;
        bool depthOnY;
        double length, conv, climb;
    };
    static const Row kRows[] = {
        {"0", true, -1, -1, 1}, {"1", true, 1, 1, -1},  {"2", false, -1, 1, -1},
        {"3", false, 1, -1, 1}, {"5", true, -1, -1, 1},
    };
    for (const Row& r : kRows) {
        if (setup != r.setup) continue;
        GearLimits g;
        g.depthOnY = r.depthOnY;
        g.lengthSign = r.length;
        g.depthSign = milltype == 1 ? r.climb : r.conv;
        return g;
    }
    return std::nullopt;
}

void FailIf(const std::string& problem) {
    if (!problem.empty()) Fail(err::InvalidArgument, problem);
}

}  // namespace

MeasureSettings MeasureSettingsOf(const ISettingsStore& settings) {
    MeasureSettings s;
    s.metric = SettingFlag(settings, "Options", "Metric", false);
    s.absIJ = SettingFlag(settings, "Options", "AbsIJ", false);
    s.rotarySetup = settings.GetSetting("Options", "4thsetup");
    s.rotaryDir = SettingNumber(settings, "Options", "4thdir", 0) != 0;
    s.arcStepAngle = SettingNumber(settings, "Options", "4thMaxAng");
    s.arcStepLength = SettingNumber(settings, "Options", "4thMaxLen");
    return s;
}

void MeasureEntryProgram(std::string_view entryText, const MQEntry& e, const SlotTable& slots,
                         const MeasureSettings& settings) {
    MORV_TRACE("MeasureEntryProgram");
    const int op = e.selop;
    const bool metric = settings.metric;
    const double radius = ToolUnitScale(metric, e.tmetric) * e.tooldia / 2;
    const double tol = MeasureTolerance(metric);
    const bool slotKnown = e.pshape >= 0 && e.pshape < static_cast<int>(slots.size());
    const Group* slotShape = slotKnown ? &slots[static_cast<std::size_t>(e.pshape)].grp : nullptr;
    PartLimits limits;
    limits.toolRadius = radius;
    limits.top = RoundHalfEven(e.ztop, 4);
    limits.tolerance = tol;
    const double fullDepth = -std::fabs(e.depth);
    switch (op) {
        case opOffsetOut:
        case opOffsetIn: {
            const bool own = e.GeomSrc && !e.grp.empty();
            limits.shape = own ? &e.grp : slotShape;
            limits.side = op == opOffsetIn ? 1 : -1;
            limits.clearance = radius + e.stockleave;
            break;
        }
        case opContour:
            limits.rule = FeedRule::AlongPath;
            limits.shape = e.GeomSrc ? &e.grp : slotShape;
            limits.bottom = e.ztop - std::fabs(e.depth);
            break;
        case opCenterLineA:
            limits.rule = FeedRule::AlongPath;
            limits.shape = slotShape;
            limits.cutElementsOnly = true;
            limits.bottom = fullDepth;
            break;
        case opDrillStd:
        case opDrillDwell:
        case opDrillPeck:
        case opDrillRapidPk:
        case opPosPause:
            limits.rule = FeedRule::AtPlaces;
            if (slotShape) limits.places = PlacesOf(*slotShape);
            limits.bottom = fullDepth;
            break;
        case op4thAxis: {
            const std::optional<Unwrap> unwrap = UnwrapOf(e, settings);
            if (!unwrap) return;  // a setup with no wrap writer writes nothing
            limits.rule = FeedRule::AlongPath;
            limits.shape = slotShape;
            limits.cutElementsOnly = true;
            limits.bottom = fullDepth;
            limits.chordAngle = settings.arcStepAngle;
            limits.chordLength = settings.arcStepLength;
            const std::vector<CentreMove> path =
                Unwrapped(ToolCentrePath(entryText, settings.absIJ, radius, settings.rotarySetup == "5"), *unwrap,
                          settings.rotarySetup);
            FailIf(CutIntoPartProblem(path, limits));
            return;
        }
        case opThreadMill: {
            ThreadLimits t;
            t.centres = ThreadCentres(e, slots);
            t.external = e.CLoffside == tsExternal;
            const bool metricThread = e.ThreadType == tuMetric;
            const double scale = metricThread == metric ? 1 : (metricThread ? 1 / 25.4 : 25.4);
            t.majorRadius = e.ThreadMajDia * scale / 2;
            t.minorRadius = e.ThreadMinDia * scale / 2;
            t.toolRadius = radius;
            t.top = 0;
            t.bottom = -std::fabs(e.depth);
            t.tolerance = tol;
            FailIf(ThreadProblem(ToolCentrePath(entryText, settings.absIJ, radius), t));
            return;
        }
        case opGearCut: {
            std::optional<GearLimits> g = GearAxesOf(settings.rotarySetup, e.milltype);
            if (!g) return;  // a setup with no gear axes writes nothing
            g->depth = e.depth;
            g->length = e.scaleratio1;
            g->tolerance = tol;
            FailIf(GearProblem(ToolCentrePath(entryText, settings.absIJ, radius), *g));
            return;
        }
        default: return;
    }
    FailIf(CutIntoPartProblem(ToolCentrePath(entryText, settings.absIJ, radius), limits));
}

void MeasureEntryProgram(std::string_view entryText, const MQEntry& e, const SlotTable& slots, bool metric,
                         bool absIJ) {
    MeasureSettings settings;
    settings.metric = metric;
    settings.absIJ = absIJ;
    MeasureEntryProgram(entryText, e, slots, settings);
}

}  // namespace morv
