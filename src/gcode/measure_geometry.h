#pragma once
// The plane geometry of the program measure (program_measure.h): straight
// pieces and circular arcs in doubles, the distance between two of them,
// the nearest point of one to a point, and the crossings of a fixed ray.
// It is the measure's own, apart from the geometry that builds the paths,
// so that a fault of one is not repeated by the other.
#include <cmath>
#include <cstddef>
#include <vector>

namespace morv::measure {

struct Vec {
    double x = 0;
    double y = 0;
};

inline Vec Sub(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
inline Vec Add(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
inline Vec Mul(Vec a, double k) { return {a.x * k, a.y * k}; }
inline double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }
inline double Cross(Vec a, Vec b) { return a.x * b.y - a.y * b.x; }
double Len(Vec a);

// A straight piece from a to b, or an arc about c of radius r from angle
// a0 through sweep (radians, counter-clockwise positive) from a to b.
struct Piece {
    Vec a;
    Vec b;
    bool arc = false;
    Vec c;
    double r = 0;
    double a0 = 0;
    double sweep = 0;
};

Piece Segment(Vec a, Vec b);
// The arc about c from a (its radius) to the direction of b, counter-
// clockwise or not; a whole turn when a and b coincide and `whole` is set,
// nothing (a point) when they coincide and it is not.
Piece Arc(Vec c, Vec a, Vec b, bool ccw, bool whole);
// The arc about c of radius r from angle a0 through sweep.
Piece ArcOf(Vec c, double r, double a0, double sweep);

// Whether the direction of q from the arc's centre lies within its sweep
// (its ends included), told by the signs of cross products.
bool InSweep(const Piece& arc, Vec q);

// The point at parameter t (0 to 1) of the piece.
Vec PointAt(const Piece& p, double t);
// The direction of travel (unit) at parameter t.
Vec TangentAt(const Piece& p, double t);
// The parameter of the point of the piece nearest q.
double ParamNearest(const Piece& p, Vec q);

struct Nearest {
    double d = 0;  // the distance
    Vec at;        // the point of the first piece where it is reached
};
// The distance of q from the piece, and the piece's point nearest it.
Nearest PointToPiece(Vec q, const Piece& p);
// The least distance between the two pieces, and where on `first`.
Nearest PieceToPiece(const Piece& first, const Piece& second);

// The farthest distance of the piece's points from q.
double FarthestFrom(Vec q, const Piece& p);

// A bound, never below the truth, of how far the points of `feed` lie from
// `along` (the largest distance of any of them from the nearest point of
// `along`); +infinity where no bound is found, as for a piece that runs off
// along the other way or turns more than half a turn beside it. Exact for a
// straight feed beside a straight piece (the distance to a segment is
// convex); otherwise the farther end's distance plus how far the one or the
// other bows from its chord (its sagitta); an arc about nearly the same
// circle as an arc `along`, within its sweep, by how far the centres and the
// radii lie apart. Where an end of `feed` lies more than `enough` from
// `along`, that end's distance, without looking further.
double FarthestBound(const Piece& feed, const Piece& along, double enough = HUGE_VAL);

// How often the ray from q in the measure's fixed direction crosses the
// piece (ends counted half-open, so a joint of two pieces counts once).
int RayCrossings(Vec q, const Piece& p);

struct Box {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// A disc the piece lies in.
struct Ball {
    Vec c;
    double r = 0;
};
Ball BallOf(const Piece& p);
// Whether the discs lie more than d apart: then so do their pieces.
bool Apart(const Ball& a, const Ball& b, double d);
Box BoxOf(const Piece& p);

// The pieces of a shape by square cells, for the question which pieces
// come within a distance of a box.
class PieceGrid {
public:
    PieceGrid() = default;
    explicit PieceGrid(const std::vector<Piece>& pieces);
    // Calls f(index) once for every piece whose cells come within `reach`
    // of the box.
    template <class F>
    void Near(const Box& box, double reach, F f) const {
        if (pieces_.empty()) return;
        ++stamp_;
        const long long ix0 = Cell(box.x0 - reach, x0_, nx_), ix1 = Cell(box.x1 + reach, x0_, nx_);
        const long long iy0 = Cell(box.y0 - reach, y0_, ny_), iy1 = Cell(box.y1 + reach, y0_, ny_);
        for (long long iy = iy0; iy <= iy1; ++iy) {
            for (long long ix = ix0; ix <= ix1; ++ix) {
                const std::size_t k = static_cast<std::size_t>(iy * nx_ + ix);
                for (std::size_t i = start_[k]; i < start_[k + 1]; ++i) {
                    const std::size_t piece = items_[i];
                    if (seen_[piece] == stamp_) continue;
                    seen_[piece] = stamp_;
                    f(piece);
                }
            }
        }
    }
    std::size_t Size() const { return pieces_.size(); }

private:
    long long Cell(double v, double origin, long long count) const;

    std::vector<Piece> pieces_;
    double x0_ = 0, y0_ = 0, cell_ = 1;
    long long nx_ = 1, ny_ = 1;
    std::vector<std::size_t> start_;
    std::vector<std::size_t> items_;
    mutable std::vector<unsigned> seen_;
    mutable unsigned stamp_ = 0;
};

}  // namespace morv::measure
