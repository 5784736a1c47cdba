#pragma once
// The back plot's reading of a G-code program: its lines, and the moves its
// motion lines, drilling cycles and rotary words make, each with the line it
// came from, plus the extents of the model as it is drawn. Plain logic: the
// back-plot window, morv-probe and the benchmarks all read programs here.
//
// What is read:
// - Lines end at LF, CR LF or a lone CR; a last line without a line break is
//   a line too. Comments in parentheses and after ";" are not read.
// - Words are a letter (either case) and a number written with "." or ","
//   as decimal separator; they may stand apart or packed ("G1X10Y2"), and
//   blanks inside a word are ignored as the interpreter ignores them
//   ("X 1 0.5" is X10.5). A word that is not a letter and a number is
//   skipped and counted, never an error; so is one whose number carries an
//   exponent ("X1e3", "R1E+300"), which the interpreter refuses.
// - Units: lengths are drawn in the unit of the program's first G20 or G21
//   (as they stand when it has none); after a switch to the other unit they
//   are converted, so an axis without a word stays where it was.
// - Motion: G0/G00 rapid, G1 feed, G2 clockwise and G3 counter-clockwise arc
//   in the XY plane, wherever the word stands in the line (a feed word may
//   come first); the motion mode is modal, so a line of axis words alone
//   moves in it. X, Y, Z and A are absolute positions; an axis without a
//   word keeps its position.
// - Arc centres: I and J (0 when missing) are relative to the arc's start
//   under G91.1 and absolute under G90.1; before either word the reader's
//   default holds (relative, as the program's writers write them wherever
//   they write no mode line). An arc with R and neither I nor J takes its
//   centre from the radius (negative R: the long way; any finite radius,
//   however large); one whose radius is too short to reach from its start
//   to its end (by more than a part in 1e12, as the interpreter refuses it)
//   is skipped and counted. An arc whose end equals its start is a full
//   circle; an arc whose end lies off the circle
//   through its start (by more than 0.005 inch and 0.1 % of the radius, where
//   the interpreter refuses it) is skipped and counted. P, a whole number
//   from 1, gives the
//   turns: P - 1 full circles more; a line with any other P is skipped and
//   its P word counted.
// - Drilling cycles G73, G81 to G86 and G89 (ended by G80 or a motion word):
//   each line with axis words is a hole at X, Y down to the cycle's Z from
//   its R plane, retracting to R under G99 or to the higher of R and the
//   height the tool came from under G98.
// - Lines of G4, G10, G28, G30, G53 and G92 make no move.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace morv {

// The model's large arrays take their memory in blocks that the system may
// back with large pages: a program of a million lines then costs a few page
// faults instead of tens of thousands.
void* AllocateLarge(std::size_t bytes);
void FreeLarge(void* p, std::size_t bytes);

template <class T>
struct LargeAllocator {
    using value_type = T;
    LargeAllocator() = default;
    template <class U>
    LargeAllocator(const LargeAllocator<U>&) {}
    T* allocate(std::size_t n) { return static_cast<T*>(AllocateLarge(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) { FreeLarge(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const LargeAllocator<U>&) const { return true; }
};

template <class T>
using LargeVector = std::vector<T, LargeAllocator<T>>;

// The kinds of move, with the colours they are drawn in.
enum MoveKind : uint8_t { mkRapid = 0, mkFeed = 1, mkArcCW = 2, mkArcCCW = 3 };

struct AxisPos {
    double x = 0, y = 0, z = 0, a = 0;  // a: rotary angle in degrees
};

// One move from the end of the move before (the origin for the first) to
// `end`. Arcs have their centre and signed sweep (clockwise positive, in
// degrees) in PlotArc at index `arc`.
struct PlotMove {
    AxisPos end;
    uint32_t line = 0;  // 0-based index of the program line
    MoveKind kind = mkRapid;
    uint32_t arc = 0;
};

struct PlotArc {
    double cx = 0, cy = 0;
    double sweep = 0;
};

// Extents of the drawn model in X and Y (after the rotary transform).
struct PlotExtents {
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    bool empty = true;
    void Add(double x, double y);
};

// A word that could not be read, by line.
struct SkippedWord {
    uint32_t line = 0;
    std::string word;
};

struct BackPlotOptions {
    // How I and J are read before the program says G90.1 or G91.1.
    bool absoluteArcCentres = false;
};

class BackPlotProgram {
public:
    std::size_t LineCount() const { return lineStart_.empty() ? 0 : lineStart_.size() - 1; }
    // The line's text without its line break.
    std::string_view Line(std::size_t i) const;

    const LargeVector<PlotMove>& Moves() const { return moves_; }
    const PlotArc& ArcOf(const PlotMove& m) const { return arcs_[m.arc]; }
    // Where move i starts: the end of the move before, the origin for the first.
    AxisPos Start(std::size_t i) const { return i == 0 ? AxisPos{} : moves_[i - 1].end; }
    // The moves of a line: [first, last) indices into Moves().
    std::pair<std::size_t, std::size_t> MovesOfLine(std::size_t line) const;

    // The first line with a motion word, -1 when there is none.
    long FirstMotionLine() const { return firstMotion_; }
    // Some motion line carries an A word: every point is then drawn turned
    // about X by its angle, 1 unit above the axis.
    bool HasA() const { return hasA_; }
    // The height points are lifted by before the rotary transform.
    double RotaryRadius() const { return hasA_ ? 1.0 : 0.0; }
    const PlotExtents& Extents() const { return extents_; }
    // The largest distance of a drawn point from the origin.
    double Reach() const { return reach_; }
    // Words that could not be read (the first 1000) and how many there were.
    const std::vector<SkippedWord>& Skipped() const { return skipped_; }
    std::size_t SkippedCount() const { return skippedCount_; }
    // Memory the program holds: its text, line starts, moves and arcs.
    std::size_t MemoryBytes() const;
    // How far a drawn chord may stray from its arc, in the program's units:
    // a thousandth of a millimetre (in inches, when the program starts in
    // inches or says nothing of its unit).
    double ChordError() const { return chordError_; }

private:
    friend class BackPlotReader;
    std::string text_;
    LargeVector<std::size_t> lineStart_;  // one more than lines: the end of the text
    LargeVector<PlotMove> moves_;
    LargeVector<PlotArc> arcs_;
    long firstMotion_ = -1;
    bool hasA_ = false;
    PlotExtents extents_;
    double reach_ = 0;
    double chordError_ = 0.001 / 25.4;
    std::vector<SkippedWord> skipped_;
    std::size_t skippedCount_ = 0;
};

// The most lines and moves a back plot reads. The model holds, besides the
// text, a line start (8 bytes) a line and a move (48 bytes) for each move,
// and the window draws every move: the bounds keep the model under a
// gigabyte whatever the lines hold, and the probe's memory with it.
constexpr std::size_t kMaxBackPlotLines = 10'000'000;
constexpr std::size_t kMaxBackPlotMoves = 12'000'000;

// Reads a program. What cannot be read is skipped and counted; a program of
// more lines or moves than the bounds above fails (MorvError, a message
// that says so) before it takes the memory.
BackPlotProgram ReadBackPlot(std::string text, const BackPlotOptions& options = {});

// The vertices the window's model list draws for the program (ForEachVertex
// over every move).
std::size_t DrawnVertexCount(const BackPlotProgram& p);
// The most vertices the window draws: its display list holds them all.
constexpr std::size_t kMaxBackPlotVertices = 40'000'000;
// "" when the window can draw the program, else the message that says why
// it cannot.
std::string BackPlotDrawProblem(const BackPlotProgram& p);

// The drawn vertices of move i (the rotary transform applied), as the model
// list draws them: a straight move is its start and end, with one vertex a
// degree between when its A changes by more than 4 degrees; an arc is its
// start, the start again (at the arc's A), the vertices that divide it into
// PlotArcChords equal chords, and its end. Z of a helix runs evenly from
// the start's to the end's.
template <class F>
void ForEachVertex(const BackPlotProgram& p, std::size_t i, F&& f);

// A point (x, y, z) at rotary angle a (degrees), lifted by r, as drawn.
struct DrawnPoint {
    double x = 0, y = 0, z = 0;
};
DrawnPoint RotaryPoint(double x, double y, double z, double a, double r);

// The chords an arc of the given radius and sweep (degrees) is drawn with:
// as few as keep each within chordError of the arc, but steps of at least
// a degree and at most 90; at most 3600 chords (an arc of more turns is
// drawn a degree a chord as far as they reach, then straight to its end).
int PlotArcChords(double radius, double sweep, double chordError);
// Number of vertices ForEachVertex gives for such an arc.
int PlotArcVertexCount(double radius, double sweep, double chordError);
// The angle in degrees between two vertices of such an arc.
double PlotArcStep(double radius, double sweep, double chordError);

}  // namespace morv

#include <cmath>

#include "core/math_functions.h"

namespace morv {

template <class F>
void ForEachVertex(const BackPlotProgram& p, std::size_t i, F&& f) {
    const PlotMove& m = p.Moves()[i];
    const AxisPos s = p.Start(i);
    const double r = p.RotaryRadius();
    auto put = [&](double x, double y, double z, double a) { f(RotaryPoint(x, y, z, a, r)); };
    put(s.x, s.y, s.z, s.a);
    if (m.kind == mkRapid || m.kind == mkFeed) {
        const double da = m.end.a - s.a;
        const double n = std::fabs(da);
        if (n > 4) {
            // One vertex a degree; a turn of more than ten rounds is drawn
            // with as many vertices as ten rounds, evenly spread.
            const double step = std::fmax(1.0, n / 3600);
            const double sign = da > 0 ? step : -step;
            const double count = std::floor((n - 1) / step);
            for (double k = 1; k <= count; ++k) {
                const double u = k * step / n;
                put(s.x + (m.end.x - s.x) * u, s.y + (m.end.y - s.y) * u, s.z + (m.end.z - s.z) * u,
                    s.a + sign * k);
            }
        }
    } else {
        const PlotArc& arc = p.ArcOf(m);
        const double I = arc.cx - s.x, J = arc.cy - s.y;
        const double n = std::fabs(arc.sweep);
        const double sign = arc.sweep >= 0 ? 1 : -1;
        const double radius = std::hypot(I, J);
        const int chords = PlotArcChords(radius, arc.sweep, p.ChordError());
        const double step = PlotArcStep(radius, arc.sweep, p.ChordError());
        // On the start itself, not where rounding about the centre puts it.
        put(s.x, s.y, s.z, m.end.a);
        for (int k = 1; k < chords; ++k) {
            const double turned = k * step;
            const double z = s.z + (m.end.z - s.z) * std::fmin(turned / n, 1.0);
            const double deg = -90 + sign * turned;
            double ct = 0, st = 0;
            if (!AxisCosSin(deg, ct, st)) {
                const double t = deg * kDegToRad;
                st = std::sin(t);
                ct = std::cos(t);
            }
            put(arc.cx + I * st - J * ct, arc.cy + I * ct + J * st, z, m.end.a);
        }
    }
    put(m.end.x, m.end.y, m.end.z, m.end.a);
}

}  // namespace morv
