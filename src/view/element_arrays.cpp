#include "view/element_arrays.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "core/math_functions.h"
#include "view/display_lists.h"

namespace morv {

namespace {

constexpr uint16_t kStipple = 0xAAAA;
constexpr double kMinStep = kDegToRad;         // one degree
constexpr double kMaxStep = 90 * kDegToRad;    // a quarter turn
constexpr int kMaxChords = 3600;
constexpr double kMaxSweep = 3600;             // ten turns, in degrees
constexpr double kCullMarginPixels = 2;        // beyond the window, for line widths
constexpr std::size_t kPenVertices = 1 << 16;  // vertices of one array call of arc chords

struct StrokeStyle {
    double z;
    int stippleFactor;  // 0: solid
    double width;       // line width, or point size for points
};

StrokeStyle StyleOf(Stroke s) {
    switch (s) {
        case Stroke::Cut: return {0, 0, 1};
        case Stroke::Selected: return {0, 2, 1};
        case Stroke::Point: return {0, 0, 3};
        case Stroke::Jump: return {-0.1, 3, 1};
        case Stroke::ConstructionJump: return {-0.2, 3, 1};
        case Stroke::WarpChord: return {-0.1, 3, 1};
        case Stroke::WarpArc: return {-0.2, 3, 1};
        case Stroke::Preview: return {0, 0, 5};
    }
    return {0, 0, 1};
}

void BeginStroke(IGlSink& gl, Stroke s) {
    const StrokeStyle st = StyleOf(s);
    if (s == Stroke::Point) gl.PointSize(st.width);
    else gl.LineWidth(st.width);
    if (st.stippleFactor != 0) {
        gl.LineStipple(st.stippleFactor, kStipple);
        gl.Enable(GlCap::LineStipple);
    }
}

void EndStroke(IGlSink& gl, Stroke s) {
    const StrokeStyle st = StyleOf(s);
    if (st.stippleFactor != 0) gl.Disable(GlCap::LineStipple);
    if (s == Stroke::Point) gl.PointSize(1);
    else if (st.width != 1) gl.LineWidth(1);
}

uint8_t ColourByte(double fraction) {
    if (!(fraction > 0)) return 0;
    if (fraction >= 1) return 255;
    return static_cast<uint8_t>(std::lround(fraction * 255));
}

// Whether the box [minX, maxX] x [minY, maxY] may meet r (not when it lies
// wholly to one side; NaN never rules it out).
bool MayMeet(double minX, double maxX, double minY, double maxY, const DrawingRect& r) {
    return !(maxX < r.minX || minX > r.maxX || maxY < r.minY || minY > r.maxY);
}

DrawingRect Widened(const DrawingRect& r, double by) {
    return {r.minX - by, r.minY - by, r.maxX + by, r.maxY + by};
}

}  // namespace

double ShownWindow::UnitsPerPixel() const {
    const double u = (top - bottom) / pixelHeight;
    return std::isfinite(u) && u > 0 ? u : 0;
}

uint32_t VertexColour(int32_t colour) {
    const Rgb c = LongToRGB(colour);
    return static_cast<uint32_t>(ColourByte(c.r)) | static_cast<uint32_t>(ColourByte(c.g)) << 8 |
           static_cast<uint32_t>(ColourByte(c.b)) << 16 | 0xFF000000u;
}

int ArcChords(double radiusPixels, double sweep) {
    const double turn = std::min(std::fabs(sweep), kMaxSweep) * kDegToRad;
    if (!(turn > 0)) return 1;
    double step = kMaxStep;
    if (radiusPixels > kArcTolerancePixels / 2)
        step = std::clamp(2 * std::acos(1 - kArcTolerancePixels / radiusPixels), kMinStep, kMaxStep);
    const double n = std::ceil(turn / step);
    return n >= kMaxChords ? kMaxChords : std::max(1, static_cast<int>(n));
}

// Lines gathered into arrays and drawn kPenVertices vertices at a time, so
// that a frame's chords and dashes never take more than one piece of
// memory; the arrays grow as they fill.
class ElementArrays::LineBatch {
public:
    LineBatch(IGlSink& gl, double z) : gl_(gl), z_(z) {}
    ~LineBatch() { Flush(); }
    LineBatch(const LineBatch&) = delete;
    LineBatch& operator=(const LineBatch&) = delete;

    void Add(double x1, double y1, double x2, double y2, uint32_t rgba) {
        if (n_ + 2 > kPenVertices) Flush();
        if (n_ + 2 > rgba_.size()) {
            const std::size_t size = std::min(kPenVertices, std::max<std::size_t>(64, 2 * rgba_.size()));
            rgba_.resize(size);
            xy_.resize(2 * size);
        }
        float* v = xy_.data() + 2 * n_;
        v[0] = GlFloat(x1);
        v[1] = GlFloat(y1);
        v[2] = GlFloat(x2);
        v[3] = GlFloat(y2);
        rgba_[n_] = rgba_[n_ + 1] = rgba;
        n_ += 2;
    }

    void Flush() {
        if (n_ > 0) gl_.DrawArrays(GlPrim::Lines, xy_.data(), rgba_.data(), n_, z_);
        n_ = 0;
    }

private:
    IGlSink& gl_;
    double z_;
    std::size_t n_ = 0;  // vertices gathered
    std::vector<float> xy_;
    std::vector<uint32_t> rgba_;
};

// The selection's dashes, drawn as lines: kDashPixels drawn, as many left
// out, the pattern running on from one segment to the next that starts
// where it ended (a chain's lines, an arc's chords), each run starting with
// a dash. (A line stipple starts again at every segment: a chain of
// elements two pixels long or less showed nothing when selected.) Only
// what lies in the window is dashed, so a long line zoomed in on costs
// what is in view; past kMaxDashes in a frame (a dense selection many
// times the window's pixels long) the rest is drawn whole.
class ElementArrays::DashPen {
public:
    DashPen(IGlSink& gl, double z, double unitsPerPixel, const DrawingRect& shown)
        : lines_(gl, z), dash_(kDashPixels * unitsPerPixel), shown_(shown) {
        // A window of no finite size has nothing to dash against: its
        // lines are drawn whole.
        if (!(std::isfinite(shown.minX) && std::isfinite(shown.maxX) && std::isfinite(shown.minY) &&
              std::isfinite(shown.maxY)))
            dash_ = 0;
    }
    DashPen(const DashPen&) = delete;
    DashPen& operator=(const DashPen&) = delete;

    void Segment(double x1, double y1, double x2, double y2, uint32_t rgba) {
        if (!(x1 == endX_ && y1 == endY_)) phase_ = 0;
        endX_ = x2;
        endY_ = y2;
        const double dx = x2 - x1, dy = y2 - y1;
        // (Coordinates stay far below 1e150: the square does not overflow.)
        const double len = std::sqrt(dx * dx + dy * dy);
        if (!(dash_ > 0) || !std::isfinite(len) || dashes_ >= kMaxDashes) return Emit(x1, y1, x2, y2, rgba);
        if (!(len > 0)) return;
        const double period = 2 * dash_;
        // A piece shorter than what is left of the dash it starts in, inside
        // the window (most elements of a large drawing seen whole): drawn
        // whole.
        if (phase_ + len <= dash_ && Inside(x1, y1) && Inside(x2, y2)) {
            Emit(x1, y1, x2, y2, rgba);
            ++dashes_;
            phase_ += len;
            return;
        }
        // The part of the segment in the window, as fractions of it.
        double t0 = 0, t1 = 1;
        const double p[4] = {-dx, dx, -dy, dy};
        const double q[4] = {x1 - shown_.minX, shown_.maxX - x1, y1 - shown_.minY, shown_.maxY - y1};
        for (int i = 0; i < 4 && t0 <= t1; ++i) {
            if (p[i] == 0) {
                if (q[i] < 0) t0 = 2;  // beside the window, parallel to its edge
                continue;
            }
            const double t = q[i] / p[i];
            if (p[i] < 0) t0 = std::max(t0, t);
            else t1 = std::min(t1, t);
        }
        if (t0 <= t1) {
            // Measured from where the segment enters the window, so that a
            // segment far longer than the window (a huge drawing zoomed in
            // on) keeps the precision of its dashes.
            const double ux = dx / len, uy = dy / len;
            const double sx = x1 + dx * t0, sy = y1 + dy * t0;
            const double to = (t1 - t0) * len;
            double at = 0;
            double inPeriod = std::fmod(phase_ + t0 * len, period);
            while (at < to) {
                // Past the frame's dashes (a window far wider than its
                // pixels) the rest is drawn whole.
                if (dashes_ >= kMaxDashes) {
                    Emit(sx + ux * at, sy + uy * at, sx + ux * to, sy + uy * to, rgba);
                    break;
                }
                const bool on = inPeriod < dash_;
                const double step = std::min((on ? dash_ : period) - inPeriod, to - at);
                if (on) {
                    Emit(sx + ux * at, sy + uy * at, sx + ux * (at + step), sy + uy * (at + step), rgba);
                    ++dashes_;
                }
                at += step;
                inPeriod += step;
                if (inPeriod >= period) inPeriod -= period;
            }
        }
        phase_ = std::fmod(phase_ + len, period);
    }

    void Flush() { lines_.Flush(); }

private:
    static constexpr double kDashPixels = 2;
    static constexpr std::size_t kMaxDashes = 4000000;

    bool Inside(double x, double y) const {
        return x >= shown_.minX && x <= shown_.maxX && y >= shown_.minY && y <= shown_.maxY;
    }
    void Emit(double x1, double y1, double x2, double y2, uint32_t rgba) { lines_.Add(x1, y1, x2, y2, rgba); }

    LineBatch lines_;
    double dash_;
    DrawingRect shown_;
    double phase_ = 0;
    double endX_ = NAN, endY_ = NAN;
    std::size_t dashes_ = 0;
};

// Divides arcs into chords and draws them as lines, or with a dash pen
// dashes them.
class ElementArrays::ArcPen {
public:
    ArcPen(IGlSink& gl, double z, DashPen* dashes = nullptr) : lines_(gl, z), dashes_(dashes) {}

    // The arc in `chords` chords: its start, the start turned about the
    // centre by each step of its (at most ten turns') sweep, its end.
    void Add(const Arc& a, int chords) {
        const double step = std::clamp(a.sweep, -kMaxSweep, kMaxSweep) * kDegToRad / chords;
        const double c = std::cos(step), s = std::sin(step);
        double dx = a.x1 - a.cx, dy = a.y1 - a.cy;
        double px = a.x1, py = a.y1;
        for (int k = 1; k <= chords; ++k) {
            double x = a.x2, y = a.y2;
            if (k < chords) {
                // Clockwise by the step.
                const double nx = dx * c + dy * s;
                dy = dy * c - dx * s;
                dx = nx;
                x = a.cx + dx;
                y = a.cy + dy;
            }
            Chord(px, py, x, y, a.rgba);
            px = x;
            py = y;
        }
    }

    void Flush() { lines_.Flush(); }

private:
    void Chord(double x1, double y1, double x2, double y2, uint32_t rgba) {
        if (dashes_) return dashes_->Segment(x1, y1, x2, y2, rgba);
        lines_.Add(x1, y1, x2, y2, rgba);
    }

    LineBatch lines_;
    DashPen* dashes_;
};

bool ElementArrays::Named(Stroke s) {
    return s == Stroke::Cut || s == Stroke::Selected || s == Stroke::Point || s == Stroke::Preview;
}

void ElementArrays::AddLine(Stroke s, uint32_t name, double x1, double y1, double x2, double y2, int32_t colour) {
    Run& r = runs_[static_cast<std::size_t>(s)];
    const uint32_t c = VertexColour(colour);
    r.xy.insert(r.xy.end(), {GlFloat(x1), GlFloat(y1), GlFloat(x2), GlFloat(y2)});
    r.rgba.insert(r.rgba.end(), {c, c});
    if (Named(s)) r.names.push_back(name);
}

void ElementArrays::AddPoint(Stroke s, uint32_t name, double x, double y, int32_t colour) {
    Run& r = runs_[static_cast<std::size_t>(s)];
    r.xy.insert(r.xy.end(), {GlFloat(x), GlFloat(y)});
    r.rgba.push_back(VertexColour(colour));
    if (Named(s)) r.names.push_back(name);
}

void ElementArrays::AddArc(Stroke s, uint32_t name, double x1, double y1, double x2, double y2, double cx,
                           double cy, double sweep, int32_t colour) {
    arcs_[static_cast<std::size_t>(s)].push_back(
        Arc{x1, y1, x2, y2, cx, cy, sweep, std::hypot(x1 - cx, y1 - cy), VertexColour(colour), name});
}

void ElementArrays::Reserve(const std::array<std::size_t, kStrokeCount>& vertices,
                            const std::array<std::size_t, kStrokeCount>& arcs) {
    for (std::size_t k = 0; k < kStrokeCount; ++k) {
        Run& r = runs_[k];
        r.xy.reserve(r.xy.size() + 2 * vertices[k]);
        r.rgba.reserve(r.rgba.size() + vertices[k]);
        if (Named(static_cast<Stroke>(k)))
            r.names.reserve(r.names.size() + (static_cast<Stroke>(k) == Stroke::Point ? vertices[k] : vertices[k] / 2));
        arcs_[k].reserve(arcs_[k].size() + arcs[k]);
    }
}

std::size_t ElementArrays::Elements() const {
    std::size_t n = 0;
    for (int k = 0; k < kStrokeCount; ++k) {
        const Run& r = runs_[static_cast<std::size_t>(k)];
        n += static_cast<Stroke>(k) == Stroke::Point ? r.rgba.size() : r.rgba.size() / 2;
        n += arcs_[static_cast<std::size_t>(k)].size();
    }
    return n;
}

std::size_t ElementArrays::Bytes() const {
    std::size_t n = sizeof *this;
    for (std::size_t k = 0; k < kStrokeCount; ++k) {
        const Run& r = runs_[k];
        n += r.xy.capacity() * sizeof(float) + (r.rgba.capacity() + r.names.capacity()) * sizeof(uint32_t);
        n += arcs_[k].capacity() * sizeof(Arc);
    }
    return n;
}

void ElementArrays::Trim() {
    for (std::size_t k = 0; k < kStrokeCount; ++k) {
        runs_[k].xy.shrink_to_fit();
        runs_[k].rgba.shrink_to_fit();
        runs_[k].names.shrink_to_fit();
        arcs_[k].shrink_to_fit();
    }
}

void ElementArrays::DrawRunPiece(IGlSink& gl, Stroke s, std::size_t first, std::size_t count) const {
    const Run& r = runs_[static_cast<std::size_t>(s)];
    gl.DrawArrays(s == Stroke::Point ? GlPrim::Points : GlPrim::Lines, r.xy.data() + 2 * first, r.rgba.data() + first,
                  count, StyleOf(s).z);
}

void ElementArrays::Draw(IGlSink& gl, const ShownWindow& w, std::size_t chordBudget) const {
    const double unit = w.UnitsPerPixel();
    const DrawingRect shown = Widened({w.left, w.bottom, w.right, w.top}, kCullMarginPixels * unit);
    std::vector<uint16_t> chords;
    for (int k = 0; k < kStrokeCount; ++k) {
        const auto s = static_cast<Stroke>(k);
        const Run& run = runs_[static_cast<std::size_t>(k)];
        const std::vector<Arc>& arcs = arcs_[static_cast<std::size_t>(k)];
        if (run.rgba.empty() && arcs.empty()) continue;
        // The selection is dashed here, not stippled.
        std::optional<DashPen> dashes;
        if (s == Stroke::Selected) {
            dashes.emplace(gl, StyleOf(s).z, unit, shown);
            gl.LineWidth(StyleOf(s).width);
            const float* v = run.xy.data();
            for (std::size_t i = 0; i + 1 < run.rgba.size(); i += 2, v += 4)
                dashes->Segment(v[0], v[1], v[2], v[3], run.rgba[i]);
        } else {
            BeginStroke(gl, s);
            if (!run.rgba.empty()) DrawRunPiece(gl, s, 0, run.rgba.size());
        }
        // The chords of each arc in view; fewer for all when there are too
        // many for one frame.
        chords.assign(arcs.size(), 0);
        std::size_t total = 0;
        for (std::size_t i = 0; i < arcs.size(); ++i) {
            const Arc& a = arcs[i];
            if (!std::isfinite(a.sweep)) continue;
            if (!MayMeet(a.cx - a.radius, a.cx + a.radius, a.cy - a.radius, a.cy + a.radius, shown)) continue;
            chords[i] = static_cast<uint16_t>(ArcChords(unit > 0 ? a.radius / unit : HUGE_VAL, a.sweep));
            total += chords[i];
        }
        const double share =
            total > chordBudget ? static_cast<double>(chordBudget) / static_cast<double>(total) : 1;
        ArcPen pen(gl, StyleOf(s).z, dashes ? &*dashes : nullptr);
        for (std::size_t i = 0; i < arcs.size(); ++i) {
            if (chords[i] == 0) continue;
            const int n = share < 1 ? std::max(1, static_cast<int>(chords[i] * share)) : chords[i];
            pen.Add(arcs[i], n);
        }
        pen.Flush();
        if (dashes) dashes->Flush();
        else EndStroke(gl, s);
    }
}

void ElementArrays::DrawPicked(IGlSink& gl, const ShownWindow& w, const DrawingRect& region) const {
    struct Candidate {
        uint32_t name;
        Stroke stroke;
        bool arc;
        std::size_t index;
    };
    std::vector<Candidate> named, unnamed;
    for (int k = 0; k < kStrokeCount; ++k) {
        const auto s = static_cast<Stroke>(k);
        const Run& run = runs_[static_cast<std::size_t>(k)];
        std::vector<Candidate>& into = Named(s) ? named : unnamed;
        const std::size_t per = s == Stroke::Point ? 1 : 2;
        for (std::size_t i = 0; i < run.rgba.size() / per; ++i) {
            const float* v = run.xy.data() + 2 * per * i;
            const float* u = v + 2 * (per - 1);
            if (MayMeet(std::min(v[0], u[0]), std::max(v[0], u[0]), std::min(v[1], u[1]), std::max(v[1], u[1]), region))
                into.push_back({Named(s) ? run.names[i] : 0, s, false, i});
        }
        const std::vector<Arc>& arcs = arcs_[static_cast<std::size_t>(k)];
        for (std::size_t i = 0; i < arcs.size(); ++i) {
            const Arc& a = arcs[i];
            if (std::isfinite(a.sweep) &&
                MayMeet(a.cx - a.radius, a.cx + a.radius, a.cy - a.radius, a.cy + a.radius, region))
                into.push_back({a.name, s, true, i});
        }
    }
    std::stable_sort(named.begin(), named.end(), [](const Candidate& a, const Candidate& b) { return a.name < b.name; });
    const double unit = w.UnitsPerPixel();
    auto draw = [&](const Candidate& c, bool name) {
        BeginStroke(gl, c.stroke);
        if (name) gl.PushName(c.name);
        if (c.arc) {
            const Arc& a = arcs_[static_cast<std::size_t>(c.stroke)][c.index];
            ArcPen pen(gl, StyleOf(c.stroke).z);
            pen.Add(a, ArcChords(unit > 0 ? a.radius / unit : HUGE_VAL, a.sweep));
            pen.Flush();
        } else {
            const std::size_t per = c.stroke == Stroke::Point ? 1 : 2;
            DrawRunPiece(gl, c.stroke, per * c.index, per);
        }
        if (name) gl.PopName();
        EndStroke(gl, c.stroke);
    };
    for (const Candidate& c : named) draw(c, true);
    for (const Candidate& c : unnamed) draw(c, false);
}

void ElementListStore::Keep(uint32_t id, std::unique_ptr<const ElementArrays> list) {
    if (list) lists_[id] = std::move(list);
    else lists_.erase(id);
}

const ElementArrays* ElementListStore::Find(uint32_t id) const {
    auto it = lists_.find(id);
    return it == lists_.end() ? nullptr : it->second.get();
}

}  // namespace morv
