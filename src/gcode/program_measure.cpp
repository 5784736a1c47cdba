#include "gcode/program_measure.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "core/numtext.h"
#include "core/tracer.h"
#include "gcode/gcode_format.h"
#include "gcode/gcode_writers.h"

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

// `line` is the caller's room for the block's words.
Block ReadBlock(std::string_view text, std::string& line) {
    // Blanks count for nothing in a block, inside words too; comments end
    // at their parenthesis, the block at a semicolon.
    line.clear();
    int depth = 0;
    for (char ch : text) {
        if (ch == ';' && depth == 0) break;
        if (ch == '(') ++depth;
        if (depth == 0 && ch != ' ' && ch != '\t') line += ch;
        if (ch == ')' && depth > 0) --depth;
    }
    Block b;
    std::size_t k = 0;
    const char* s = line.data();
    while (k < line.size()) {
        const char c = s[k++];
        const char letter = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
        if (letter < 'A' || letter > 'Z') continue;
        std::size_t start = k;
        if (start < line.size() && s[start] == '+') ++start;
        std::size_t end = start;
        if (end < line.size() && s[end] == '-') ++end;
        while (end < line.size() && (std::isdigit(static_cast<unsigned char>(s[end])) || s[end] == '.')) ++end;
        k = end;
        double v = 0;
        if (std::from_chars(s + start, s + end, v).ec != std::errc()) continue;
        switch (letter) {
        case 'G': b.g |= CodeBit(v); break;
        case 'X': b.x = v; break;
        case 'Y': b.y = v; break;
        case 'Z': b.z = v; break;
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

bool Has(const Block& b, double code) { return (b.g & CodeBit(code)) != 0; }

// The controller: where the tool's centre goes for the blocks it reads.
class Controller {
public:
    Controller(bool absIJ, double tableRadius) : absIJ_(absIJ), tableRadius_(tableRadius) {}

    void Read(std::string_view line) {
        const Block b = ReadBlock(line, words_);
        for (double code : {20.0, 21.0}) {
            if (Has(b, code)) Units(code == 21 ? 1 : 25.4);
        }
        if (Has(b, 90.1)) absIJ_ = true;
        if (Has(b, 91.1)) absIJ_ = false;
        if (Has(b, 90)) incremental_ = false;
        if (Has(b, 91)) incremental_ = true;
        if (Has(b, 98)) retractToStart_ = true;
        if (Has(b, 99)) retractToStart_ = false;
        if (Has(b, 40)) CompensationOff();
        for (double code : {41.0, 42.0, 41.1, 42.1}) {
            if (!Has(b, code)) continue;
            Flush();
            side_ = code < 41.5 ? 1 : -1;
            const bool dynamic = code != std::floor(code);
            radius_ = dynamic ? (b.d ? *b.d / 2 : 0) : (b.p ? *b.p : tableRadius_);
            entryPending_ = true;
        }
        if (Has(b, 80)) motion_ = -1;
        for (double code : {0.0, 1.0, 2.0, 3.0, 73.0, 81.0, 82.0, 83.0}) {
            if (Has(b, code)) motion_ = static_cast<int>(code);
        }
        if (b.r) cycleR_ = Axis(*b.r, progZ_);
        if (motion_ >= 73 && b.z) cycleBottom_ = Axis(*b.z, progZ_);
        if (b.a) {
            Flush();
            a_ = *b.a;
        }
        if (!(b.x || b.y || b.z)) return;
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
            const bool comp = Has(b, 41) || Has(b, 42) || Has(b, 41.1) || Has(b, 42.1);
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
            Emit({rapid, path, progZ_, z, a_});
            tool_ = to;
        }
        prog_ = to;
        progZ_ = z;
    }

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

    void Emit(const CentreMove& m) { out_.push_back(m); }

    void Flush() {
        for (const CentreMove& m : buffer_) out_.push_back(m);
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

    std::string words_;  // room for a block's words
    bool absIJ_;
    const double tableRadius_;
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
    std::vector<measure::Ball> balls;  // the disc of each
    std::vector<Piece> boundary;      // the closed chains with their gaps bridged: what tells the sides apart
    measure::PieceGrid grid;
};

Piece ElementPiece(const ChainElement& el) {
    const Vec a{el.p1.x, el.p1.y}, b{el.p2.x, el.p2.y};
    if (el.isline) return Segment(a, b);
    // Sweeps run clockwise positive.
    return Arc({el.center.x, el.center.y}, a, b, el.sweep < 0, std::fabs(el.sweep) >= 359.9999);
}

ShapeIndex IndexShape(const Group& shape, double tolerance) {
    ShapeIndex s;
    for (const GroupChain& c : shape) {
        const ElementList& els = c.elements;
        if (els.empty()) continue;
        std::vector<Piece> chain;
        for (const ChainElement& el : els) {
            if (el.skip) continue;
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
    s.balls.reserve(s.pieces.size());
    for (const Piece& p : s.pieces) s.balls.push_back(measure::BallOf(p));
    s.grid = measure::PieceGrid(s.pieces);
    return s;
}

double ZAt(const CentreMove& m, double t) { return m.z0 + t * (m.z1 - m.z0); }

std::string Refusal(const CentreMove& m, Vec at, const std::string& why) {
    // A move in Z alone is named by the lowest point it reaches.
    const bool upright = !m.path.arc && m.path.a.x == m.path.b.x && m.path.a.y == m.path.b.y;
    const double z = upright ? std::min(m.z0, m.z1) : ZAt(m, measure::ParamNearest(m.path, at));
    return Cat("The program would cut into the part near ", Place(at, z), ": ", why);
}

}  // namespace

std::vector<CentreMove> ToolCentrePath(std::string_view program, bool absIJ, double toolTableRadius) {
    Controller controller(absIJ, toolTableRadius);
    std::size_t start = 0;
    while (start < program.size()) {
        std::size_t end = program.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = program.size();
        if (end > start) controller.Read(program.substr(start, end - start));
        start = end + 1;
    }
    return controller.Finish();
}

double MeasureTolerance(bool metric) { return metric ? 0.005 : 0.0002; }

std::string CutIntoPartProblem(const std::vector<CentreMove>& path, const PartLimits& limits) {
    const double top = limits.top + 1e-9;
    const double tol = limits.tolerance;
    std::optional<ShapeIndex> shape;
    if (limits.shape) shape = IndexShape(*limits.shape, tol);
    const double need = limits.clearance - tol;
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
        if (!shape || low > top) {
            runOn = false;
            continue;
        }
        // Nearer the shape than the clearance.
        // Only pieces whose discs come that near are measured.
        std::optional<measure::Nearest> worst;
        const measure::Ball ball = measure::BallOf(m.path);
        shape->grid.Near(measure::BoxOf(m.path), std::max(need, 0.0), [&](std::size_t i) {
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

void MeasureEntryProgram(std::string_view entryText, const MQEntry& e, const SlotTable& slots, bool metric,
                         bool absIJ) {
    MORV_TRACE("MeasureEntryProgram");
    const int op = e.selop;
    const bool profile = op == opOffsetOut || op == opOffsetIn;
    const bool rapidsOnly = op == opContour || (op >= opDrillStd && op <= opPosPause) || op == opCenterLineA;
    if (!profile && !rapidsOnly) return;
    const double radius = ToolUnitScale(metric, e.tmetric) * e.tooldia / 2;
    PartLimits limits;
    limits.toolRadius = radius;
    limits.top = RoundHalfEven(e.ztop, 4);
    limits.tolerance = MeasureTolerance(metric);
    if (profile) {
        const bool own = e.GeomSrc && !e.grp.empty();
        limits.shape = own ? &e.grp : &slots[static_cast<std::size_t>(e.pshape)].grp;
        limits.side = op == opOffsetIn ? 1 : -1;
        limits.clearance = radius + e.stockleave;
    }
    const std::vector<CentreMove> path = ToolCentrePath(entryText, absIJ, radius);
    const std::string problem = CutIntoPartProblem(path, limits);
    if (!problem.empty()) Fail(err::InvalidArgument, problem);
}

}  // namespace morv
