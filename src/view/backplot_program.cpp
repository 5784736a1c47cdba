#include "view/backplot_program.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <numbers>
#include <new>
#include <optional>

#include <cstdlib>
#include <string>

#include "core/tracer.h"
#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace morv {

namespace {
constexpr std::size_t kLargePage = std::size_t{2} << 20;
constexpr std::size_t kLargeFrom = 2 * kLargePage;
}  // namespace

void* AllocateLarge(std::size_t bytes) {
    if (bytes < kLargeFrom) return ::operator new(bytes);
    const std::size_t rounded = (bytes + kLargePage - 1) / kLargePage * kLargePage;
    void* p = std::aligned_alloc(kLargePage, rounded);
    if (!p) throw std::bad_alloc();
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    madvise(p, rounded, MADV_HUGEPAGE);  // a hint: refused, the memory is the same
#endif
    return p;
}

void FreeLarge(void* p, std::size_t bytes) {
    if (bytes < kLargeFrom) ::operator delete(p);
    else std::free(p);
}

void PlotExtents::Add(double x, double y) {
    if (empty) {
        minX = maxX = x;
        minY = maxY = y;
        empty = false;
        return;
    }
    minX = std::min(minX, x);
    maxX = std::max(maxX, x);
    minY = std::min(minY, y);
    maxY = std::max(maxY, y);
}

DrawnPoint RotaryPoint(double x, double y, double z, double a, double r) {
    if (a == 0) return {x, y, z + r};
    const double t = a * kDegToRad;
    const double c = std::cos(t), s = std::sin(t);
    return {x, y * c + (z + r) * s, (z + r) * c - y * s};
}

namespace {
constexpr double kArcMinStep = 1;    // degrees
constexpr double kArcMaxStep = 90;   // degrees
constexpr int kArcMaxChords = 3600;

// The largest step (degrees) that keeps a chord within chordError of an
// arc of the radius, between the least and the most step.
double ToleratedStep(double radius, double chordError) {
    if (!(radius > chordError / 2)) return kArcMaxStep;
    const double step = 2 * std::acos(1 - chordError / radius) * kRadToDeg;
    return std::clamp(step, kArcMinStep, kArcMaxStep);
}
}  // namespace

int PlotArcChords(double radius, double sweep, double chordError) {
    const double turn = std::fabs(sweep);
    if (!(turn > 0)) return 1;
    const double n = std::ceil(turn / ToleratedStep(radius, chordError));
    return n >= kArcMaxChords ? kArcMaxChords : std::max(1, static_cast<int>(n));
}

double PlotArcStep(double radius, double sweep, double chordError) {
    const int chords = PlotArcChords(radius, sweep, chordError);
    if (chords < kArcMaxChords) return std::fabs(sweep) / chords;
    return ToleratedStep(radius, chordError);
}

int PlotArcVertexCount(double radius, double sweep, double chordError) {
    return PlotArcChords(radius, sweep, chordError) + 2;
}

std::string_view BackPlotProgram::Line(std::size_t i) const {
    std::size_t b = lineStart_[i], e = lineStart_[i + 1];
    if (e > b && text_[e - 1] == '\n') --e;
    if (e > b && text_[e - 1] == '\r') --e;
    return std::string_view(text_).substr(b, e - b);
}

std::size_t BackPlotProgram::MemoryBytes() const {
    std::size_t n = sizeof *this + text_.capacity() + lineStart_.capacity() * sizeof(std::size_t) +
                    moves_.capacity() * sizeof(PlotMove) + arcs_.capacity() * sizeof(PlotArc);
    for (const SkippedWord& w : skipped_) n += sizeof w + w.word.capacity();
    return n;
}

std::pair<std::size_t, std::size_t> BackPlotProgram::MovesOfLine(std::size_t line) const {
    auto lo = std::partition_point(moves_.begin(), moves_.end(), [&](const PlotMove& m) { return m.line < line; });
    auto hi = std::partition_point(lo, moves_.end(), [&](const PlotMove& m) { return m.line <= line; });
    return {static_cast<std::size_t>(lo - moves_.begin()), static_cast<std::size_t>(hi - moves_.begin())};
}

namespace {

constexpr std::size_t kSkippedKept = 1000;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }
// Blanks and tabs, which the interpreter ignores even inside a word.
bool IsGap(char c) { return c == ' ' || c == '\t'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
std::size_t SkipGap(std::string_view t, std::size_t k) {
    while (k < t.size() && IsGap(t[k])) ++k;
    return k;
}
bool StartsNumber(char c) { return IsDigit(c) || c == '-' || c == '+' || c == '.' || c == ','; }
// A letter followed, blanks aside, by the start of a number begins a word.
inline bool StartsWord(std::string_view t, std::size_t k) {
    if (!IsLetter(t[k]) || k + 1 >= t.size()) return false;
    if (!IsGap(t[k + 1])) return StartsNumber(t[k + 1]);
    const std::size_t j = SkipGap(t, k + 1);
    return j < t.size() && StartsNumber(t[j]);
}
// Whether the letter at k, packed against the digits of the word that starts
// at `start` ("X1e3", "R1E+300"), writes an exponent: no word of its own,
// but a number the interpreter does not read, so the whole is skipped.
inline bool PackedExponent(std::string_view t, std::size_t start, std::size_t k) {
    return (t[k] == 'e' || t[k] == 'E') && k > start + 1 && (IsDigit(t[k - 1]) || t[k - 1] == '.' || t[k - 1] == ',');
}
// Whether c, after blanks, goes on with a word's number; a sign only before
// anything else of it.
bool GoesOnNumber(char c, bool numberStarted) {
    return IsDigit(c) || c == '.' || c == ',' || (!numberStarted && (c == '-' || c == '+'));
}

// A number of a word: an optional sign, digits with at most one "." or ","
// and at least one digit, nothing else.
std::optional<double> WordNumber(std::string_view t) {
    if (t.empty()) return std::nullopt;
    char small[64];
    std::string big;
    char* out = small;
    if (t.size() > sizeof small) {
        big.resize(t.size());
        out = big.data();
    }
    std::size_t i = 0, n = 0;
    const bool neg = t[0] == '-';
    if (t[0] == '+' || t[0] == '-') ++i;
    bool sep = false, digit = false;
    for (; i < t.size(); ++i) {
        const char c = t[i];
        if (IsDigit(c)) {
            digit = true;
            out[n++] = c;
        } else if ((c == '.' || c == ',') && !sep) {
            sep = true;
            out[n++] = '.';
        } else {
            return std::nullopt;
        }
    }
    if (!digit) return std::nullopt;
    double v = 0;
    const auto r = std::from_chars(out, out + n, v);
    if (r.ec != std::errc() || r.ptr != out + n || !std::isfinite(v)) return std::nullopt;
    return neg ? -v : v;
}

// The words of one line that the reader acts on.
struct LineWords {
    bool has[26] = {};
    double val[26];  // read only where has[] is set
    int motion = -1;        // 0..3, or a cycle's G number, or 80; -1: none
    bool noMove = false;    // a G word whose line makes no move
    int arcMode = -1;       // 1 absolute (G90.1), 0 relative (G91.1)
    int retract = -1;       // 98 or 99
    int units = -1;         // 20 inch, 21 millimetre
    bool Has(char l) const { return has[l - 'A']; }
    // The word's value, 0 when the line has none.
    double Val(char l) const { return has[l - 'A'] ? val[l - 'A'] : 0; }
    bool AnyAxis() const { return Has('X') || Has('Y') || Has('Z') || Has('A'); }
    // Lengths (axes but A, arc centres and radius) times f.
    void ScaleLengths(double f) {
        for (char l : {'X', 'Y', 'Z', 'I', 'J', 'R'})
            if (has[l - 'A']) val[l - 'A'] *= f;
    }
};

constexpr double kMmPerInch = 25.4;
// How far an arc's end may lie off the circle through its start (inches;
// the interpreter allows less than this, and 0.1 % of the radius).
constexpr double kArcEndSlack = 0.005;

bool IsCycle(int g) { return g == 73 || (g >= 81 && g <= 86) || g == 89; }

}  // namespace

class BackPlotReader {
public:
    BackPlotReader(BackPlotProgram& p, std::string text, const BackPlotOptions& o)
        : p_(p), absIJ_(o.absoluteArcCentres) {
        p_.text_ = std::move(text);
    }

    void Run() {
        SplitLines();
        const std::size_t n = p_.LineCount();
        p_.moves_.reserve(std::min(n, kMaxBackPlotMoves));
        for (std::size_t i = 0; i < n; ++i) ReadLine(static_cast<uint32_t>(i), p_.Line(i));
        p_.chordError_ = unitKnown_ && modelMetric_ ? 0.001 : 0.001 / kMmPerInch;
        Measure();
    }

private:
    // The lines are counted before their starts are stored: a program
    // beyond the bound is refused before it takes memory, and the starts
    // take exactly what they need.
    static std::size_t CountLines(const std::string& t) {
        std::size_t breaks = 0;
        const std::size_t n = t.size();
        for (std::size_t i = 0; i < n; ++i) {
            const char c = t[i];
            if (c == '\n') {
                ++breaks;
            } else if (c == '\r') {
                if (i + 1 < n && t[i + 1] == '\n') ++i;
                ++breaks;
            }
        }
        const bool lastUnbroken = n > 0 && t[n - 1] != '\n' && t[n - 1] != '\r';
        return breaks + (lastUnbroken ? 1 : 0);
    }

    void SplitLines() {
        const std::string& t = p_.text_;
        const std::size_t lines = CountLines(t);
        if (lines > kMaxBackPlotLines) {
            Fail(err::OutOfMemory, "The program has " + std::to_string(lines) +
                                       " lines: the back plot reads programs of up to " +
                                       std::to_string(kMaxBackPlotLines) + " lines.");
        }
        auto& starts = p_.lineStart_;
        starts.reserve(lines + 1);
        starts.push_back(0);
        const std::size_t n = t.size();
        for (std::size_t i = 0; i < n; ++i) {
            const char c = t[i];
            if (c == '\n') {
                starts.push_back(i + 1);
            } else if (c == '\r') {
                if (i + 1 < n && t[i + 1] == '\n') ++i;
                starts.push_back(i + 1);
            }
        }
        // A last line without a line break is a line; the empty piece after
        // the last line break is not.
        if (starts.back() != n) starts.push_back(n);
        if (starts.size() == 1) starts.clear();
    }

    void Skip(uint32_t line, std::string_view word) {
        if (p_.skipped_.size() < kSkippedKept) p_.skipped_.push_back({line, std::string(word)});
        ++p_.skippedCount_;
    }

    void Word(LineWords& w, char letter, double v) {
        const int i = letter - 'A';
        w.has[i] = true;
        w.val[i] = v;
        if (letter != 'G') return;
        const long g10 = std::lround(v * 10);
        if (std::fabs(v * 10 - static_cast<double>(g10)) > 1e-6) return;
        if (g10 % 10 == 0) {
            const long g = g10 / 10;
            if (g >= 0 && g <= 3) w.motion = static_cast<int>(g);
            else if (g == 20 || g == 21) w.units = static_cast<int>(g);
            else if (g == 80 || IsCycle(static_cast<int>(g))) w.motion = static_cast<int>(g);
            else if (g == 98 || g == 99) w.retract = static_cast<int>(g);
            else if (g == 4 || g == 10 || g == 28 || g == 30 || g == 53 || g == 92) w.noMove = true;
        } else if (g10 == 901) {
            w.arcMode = 1;
        } else if (g10 == 911) {
            w.arcMode = 0;
        } else if (g10 == 281 || g10 == 301 || g10 / 10 == 92) {
            w.noMove = true;
        }
    }

    void ReadLine(uint32_t line, std::string_view t) {
        LineWords w;
        const std::size_t n = t.size();
        // A block delete mark stands first on its line.
        const std::size_t first = SkipGap(t, 0);
        std::size_t k = 0;
        while (k < n) {
            const char c = t[k];
            if (IsBlank(c) || c == '%') {
                ++k;
                continue;
            }
            if (c == '(') {
                const std::size_t close = t.find(')', k);
                k = close == std::string_view::npos ? n : close + 1;
                continue;
            }
            if (c == ';') break;
            if (c == '/' && k == first) {
                ++k;
                continue;
            }
            const std::size_t start = k++;
            if (!IsLetter(c)) {
                while (k < n && !IsBlank(t[k]) && t[k] != '(' && t[k] != ';' && !StartsWord(t, k)) ++k;
                Skip(line, t.substr(start, k - start));
                continue;
            }
            // The rest of the word, blanks taken out: the interpreter reads
            // "X 1 0.5" as X10.5. Packed words ("G1X10") part where a letter
            // starts a number.
            bool gapped = false;
            std::string_view word;
            for (;;) {
                while (k < n && !IsBlank(t[k]) && t[k] != '(' && t[k] != ';' &&
                       (!StartsWord(t, k) || PackedExponent(t, start, k)))
                    ++k;
                if (k >= n || !IsGap(t[k])) {
                    word = t.substr(start, k - start);
                    break;
                }
                const std::size_t j = SkipGap(t, k);
                const bool goesOn = j < n && GoesOnNumber(t[j], k > start + 1);
                if (!goesOn) {
                    word = t.substr(start, k - start);
                    k = j;  // the blanks after the word are skipped anyway
                    break;
                }
                gapped = true;
                k = j;
            }
            if (gapped) {
                word_.clear();
                for (char ch : word)
                    if (!IsGap(ch)) word_ += ch;
                word = word_;
            }
            const std::optional<double> v = WordNumber(word.substr(1));
            if (!v) {
                Skip(line, word);
                continue;
            }
            const char letter = static_cast<char>(c & ~0x20);
            if (letter == 'P') pWord_ = word;
            Word(w, letter, *v);
        }
        Act(line, w);
    }

    AxisPos Target(const LineWords& w) const {
        AxisPos e = pos_;
        if (w.Has('X')) e.x = w.Val('X');
        if (w.Has('Y')) e.y = w.Val('Y');
        if (w.Has('Z')) e.z = w.Val('Z');
        if (w.Has('A')) e.a = w.Val('A');
        return e;
    }

    void Act(uint32_t line, LineWords& w) {
        // Lengths are drawn in the unit the program starts in (its first
        // G20 or G21 says which): after a switch they are converted, so
        // that an axis a line leaves alone stays where it was.
        if (w.units >= 0) {
            const bool metric = w.units == 21;
            if (!unitKnown_) modelMetric_ = metric;
            unitKnown_ = true;
            metric_ = metric;
        }
        if (unitKnown_ && metric_ != modelMetric_) w.ScaleLengths(metric_ ? 1 / kMmPerInch : kMmPerInch);
        if (w.arcMode >= 0) absIJ_ = w.arcMode == 1;
        if (w.retract >= 0) retract_ = w.retract;
        if (w.noMove) return;
        const std::size_t before = p_.moves_.size();
        if (w.motion == 80) {
            motion_ = -1;
        } else if (w.motion >= 0 && w.motion <= 3) {
            motion_ = w.motion;
            Move(line, w);
        } else if (IsCycle(w.motion)) {
            motion_ = w.motion;
            Hole(line, w);
        } else if (w.AnyAxis() && motion_ >= 0) {
            if (IsCycle(motion_)) Hole(line, w);
            else Move(line, w);
        }
        if (p_.moves_.size() > before) {
            if (p_.firstMotion_ < 0) p_.firstMotion_ = static_cast<long>(line);
            if (w.Has('A')) p_.hasA_ = true;
        }
    }

    void Emit(MoveKind kind, const AxisPos& end, uint32_t line, uint32_t arc = 0) {
        PlotMove m;
        m.end = end;
        m.line = line;
        m.kind = kind;
        m.arc = arc;
        if (p_.moves_.size() == kMaxBackPlotMoves) {
            Fail(err::OutOfMemory, "The program makes more than " + std::to_string(kMaxBackPlotMoves) +
                                       " moves (in line " + std::to_string(line + 1) +
                                       "): the back plot reads programs of up to that many.");
        }
        p_.moves_.push_back(m);
        pos_ = end;
    }

    void Move(uint32_t line, const LineWords& w) {
        const AxisPos e = Target(w);
        if (motion_ <= 1) {
            Emit(static_cast<MoveKind>(motion_), e, line);
            return;
        }
        // P: the number of turns, a whole number from 1 (1 without it). The
        // interpreter refuses any other: the line is skipped, not drawn.
        double turns = 1;
        if (w.Has('P')) {
            turns = w.Val('P');
            if (!(turns >= 1 && turns <= 1e6 && turns == std::floor(turns))) {
                Skip(line, pWord_);
                return;
            }
        }
        PlotArc arc;
        const bool cw = motion_ == 2;
        const bool radiusForm = w.Has('R') && !w.Has('I') && !w.Has('J');
        if (radiusForm) {
            if (!RadiusCentre(e, w.Val('R'), cw, arc)) {
                Skip(line, "arc radius too short to reach its end");
                return;
            }
            if (!std::isfinite(arc.cx) || !std::isfinite(arc.cy)) {
                Skip(line, "arc centre beyond the largest coordinate");
                return;
            }
        } else {
            arc.cx = absIJ_ ? w.Val('I') : pos_.x + w.Val('I');
            arc.cy = absIJ_ ? w.Val('J') : pos_.y + w.Val('J');
            // An end that is not on the circle of the start: the interpreter
            // refuses the line, and it is skipped here too.
            const double r1 = std::hypot(pos_.x - arc.cx, pos_.y - arc.cy);
            const double r2 = std::hypot(e.x - arc.cx, e.y - arc.cy);
            // A centre of inches beyond the largest number of millimetres
            // (an I or J of over 300 digits) has no circle to draw.
            if (!std::isfinite(r1) || !std::isfinite(r2)) {
                Skip(line, "arc centre beyond the largest coordinate");
                return;
            }
            const double off = std::fabs(r2 - r1);
            if (off > kArcEndSlack * (unitKnown_ && !modelMetric_ ? 1 : kMmPerInch) && off > 0.001 * r2) {
                Skip(line, "arc end off its circle");
                return;
            }
        }
        if (std::fabs(e.x - pos_.x) <= 1e-9 && std::fabs(e.y - pos_.y) <= 1e-9) {
            arc.sweep = cw ? 360 : -360;  // end on the start: a full circle
        } else if (radiusForm) {
            // Set with the centre: far from the centre its coordinates
            // keep too few digits for the angle.
        } else {
            // Angle at the centre from the start to the end, clockwise
            // positive; of the directions, so that no product overflows.
            const double ra = std::hypot(e.x - arc.cx, e.y - arc.cy);
            const double rc = std::hypot(pos_.x - arc.cx, pos_.y - arc.cy);
            const double ax = ra > 0 ? (e.x - arc.cx) / ra : 0, ay = ra > 0 ? (e.y - arc.cy) / ra : 0;
            const double cx = rc > 0 ? (pos_.x - arc.cx) / rc : 0, cy = rc > 0 ? (pos_.y - arc.cy) / rc : 0;
            double sweep = std::atan2(ax * cy - ay * cx, cx * ax + cy * ay) * (180 / std::numbers::pi);
            if (!cw && sweep > 0) sweep -= 360;
            if (cw && sweep < 0) sweep += 360;
            arc.sweep = sweep;
        }
        arc.sweep += (cw ? 360 : -360) * (turns - 1);
        p_.arcs_.push_back(arc);
        Emit(cw ? mkArcCW : mkArcCCW, e, line, static_cast<uint32_t>(p_.arcs_.size() - 1));
    }

    // The centre and sweep of an arc given by its radius: r > 0 the short
    // way, r < 0 the long way round. False when the radius cannot reach
    // from the start to the end: more than a part in 1e12 short of half
    // their distance (a radius within that reaches, as half the distance).
    // Worked in fractions of the radius, so that no radius overflows.
    bool RadiusCentre(const AxisPos& e, double r, bool cw, PlotArc& arc) const {
        const double dx = e.x - pos_.x, dy = e.y - pos_.y;
        const double d = std::hypot(dx, dy);
        arc.cx = (pos_.x + e.x) / 2;
        arc.cy = (pos_.y + e.y) / 2;
        if (d == 0) return true;
        // (A radius of inches past the largest number of millimetres is
        // taken as that number: the arc is its chord all the same.)
        const double ar = std::isfinite(r) ? std::fabs(r) : std::numeric_limits<double>::max();
        const double q = d / 2 / ar;  // sine of half the sweep
        if (!(q <= 1 + 1e-12)) return false;
        const double c = q < 1 ? std::sqrt((1 - q) * (1 + q)) : 0;  // its cosine
        const double h = ar * c;
        // Left of the chord for a short counter-clockwise arc.
        double side = cw ? -1 : 1;
        if (r < 0) side = -side;
        arc.cx += -dy / d * h * side;
        arc.cy += dx / d * h * side;
        const double half = std::atan2(std::fmin(q, 1.0), c) * kRadToDeg;
        const double sweep = r < 0 ? 360 - 2 * half : 2 * half;
        arc.sweep = cw ? sweep : -sweep;
        return true;
    }

    // One hole of a drilling cycle: over to X, Y at the height the tool is
    // at (at least the R plane), down to R, feed to the cycle's Z, back to R
    // (G99) or to the higher of R and where the tool came from (G98).
    void Hole(uint32_t line, const LineWords& w) {
        if (w.Has('Z')) cycleZ_ = w.Val('Z');
        if (w.Has('R')) cycleR_ = w.Val('R');
        const AxisPos t = Target(w);
        const double r = cycleR_;
        const double clear = retract_ == 99 ? r : std::max(pos_.z, r);
        const MoveKind out = (motion_ == 84 || motion_ == 85 || motion_ == 89) ? mkFeed : mkRapid;
        auto step = [&](MoveKind kind, double x, double y, double z) {
            if (x == pos_.x && y == pos_.y && z == pos_.z && t.a == pos_.a) return;
            Emit(kind, AxisPos{x, y, z, t.a}, line);
        };
        if (pos_.z < r) step(mkRapid, pos_.x, pos_.y, r);
        step(mkRapid, t.x, t.y, pos_.z);
        step(mkRapid, t.x, t.y, r);
        step(mkFeed, t.x, t.y, cycleZ_);
        step(out, t.x, t.y, out == mkFeed ? r : clear);
        step(mkRapid, t.x, t.y, clear);
    }

    // Extents and reach of the model as drawn.
    void Measure() {
        PlotExtents& ext = p_.extents_;
        double reach2 = 0;
        const double lift = p_.RotaryRadius();
        auto take = [&](const DrawnPoint& d) {
            ext.Add(d.x, d.y);
            reach2 = std::max(reach2, d.x * d.x + d.y * d.y + d.z * d.z);
        };
        const auto& moves = p_.moves_;
        for (std::size_t i = 0; i < moves.size(); ++i) {
            const PlotMove& m = moves[i];
            const AxisPos s = p_.Start(i);
            const bool plain = s.a == 0 && m.end.a == 0;
            if (!plain) {
                bool first = true;
                ForEachVertex(p_, i, [&](const DrawnPoint& d) {
                    if (!first) take(d);
                    first = false;
                });
                continue;
            }
            if (m.kind <= mkFeed) {
                take({m.end.x, m.end.y, m.end.z + lift});
                continue;
            }
            // An arc in the plane: its start, its end and the quadrant points
            // it passes (none when it is drawn as one chord).
            const PlotArc& arc = p_.ArcOf(m);
            const double rad = std::hypot(s.x - arc.cx, s.y - arc.cy);
            const double zTop = std::max(std::fabs(s.z + lift), std::fabs(m.end.z + lift));
            take({s.x, s.y, s.z + lift});
            take({m.end.x, m.end.y, m.end.z + lift});
            if (PlotArcChords(rad, arc.sweep, p_.chordError_) == 1) continue;
            const double start = std::atan2(s.y - arc.cy, s.x - arc.cx) * kRadToDeg;
            for (int q = 0; q < 4; ++q) {
                const double phi = 90.0 * q;
                const double d = arc.sweep >= 0 ? std::fmod(start - phi + 720, 360) : std::fmod(phi - start + 720, 360);
                if (d <= std::fabs(arc.sweep)) {
                    const double x = arc.cx + rad * std::cos(phi * kDegToRad);
                    const double y = arc.cy + rad * std::sin(phi * kDegToRad);
                    ext.Add(x, y);
                    reach2 = std::max(reach2, x * x + y * y + zTop * zTop);
                }
            }
        }
        p_.reach_ = std::sqrt(reach2);
    }

    BackPlotProgram& p_;
    std::string word_;   // a word with blanks inside, taken out
    std::string pWord_;  // the last P word as written (turns of an arc)
    bool unitKnown_ = false, metric_ = false, modelMetric_ = false;
    bool absIJ_;
    AxisPos pos_;
    int motion_ = -1;
    int retract_ = 98;
    double cycleZ_ = 0, cycleR_ = 0;
};

std::size_t DrawnVertexCount(const BackPlotProgram& p) {
    std::size_t n = 0;
    const auto& moves = p.Moves();
    for (std::size_t i = 0; i < moves.size(); ++i) {
        const PlotMove& m = moves[i];
        if (m.kind >= mkArcCW) {
            const PlotArc& a = p.ArcOf(m);
            const AxisPos s = p.Start(i);
            n += static_cast<std::size_t>(
                PlotArcVertexCount(std::hypot(s.x - a.cx, s.y - a.cy), a.sweep, p.ChordError()));
            continue;
        }
        // As ForEachVertex: a vertex a degree of a turn of more than 4.
        const double turn = std::fabs(m.end.a - p.Start(i).a);
        n += 2;
        if (turn > 4) n += static_cast<std::size_t>(std::floor((turn - 1) / std::fmax(1.0, turn / 3600)));
    }
    return n;
}

std::string BackPlotDrawProblem(const BackPlotProgram& p) {
    const std::size_t n = DrawnVertexCount(p);
    if (n <= kMaxBackPlotVertices) return "";
    return "The program's moves make " + std::to_string(n) + " points to draw: the back plot draws up to " +
           std::to_string(kMaxBackPlotVertices) + ".";
}

BackPlotProgram ReadBackPlot(std::string text, const BackPlotOptions& options) {
    BackPlotProgram p;
    BackPlotReader(p, std::move(text), options).Run();
    return p;
}

}  // namespace morv
