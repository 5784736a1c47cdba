#pragma once
// The elements of one list (a slot's geometry, the contour preview's
// pieces) as the view holds them between frames: lines and points in
// vertex arrays of single-precision coordinates with a colour per vertex,
// arcs as their centre, radius, angles and end point. A frame draws each
// stroke's lines with one array call and divides the arcs it can see by
// their size on the screen, so a list holds a few dozen bytes per element
// whatever the arcs' sweeps, and a drawing of a million lines is a handful
// of calls.
//
// Frames carry no per-element names; a selection pass draws the elements
// that may lie in its pick region one by one under their names, in the
// order the builder numbered them (DrawPicked).
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "view/gl_sink.h"

namespace morv {

// How an element is drawn (colour as given to Add*, width, stipple, depth),
// and whether a selection pass names it.
enum class Stroke : uint8_t {
    Cut,               // 1 pixel, z 0, named
    Selected,          // 1 pixel, dashed 2 pixels of 4 along its chains, z 0, named
    Point,             // 3-pixel point, z 0, named
    Jump,              // stipple factor 3, z -0.1
    ConstructionJump,  // stipple factor 3, z -0.2
    WarpChord,         // stipple factor 3, z -0.1
    WarpArc,           // stipple factor 3, z -0.2
    Preview,           // 5 pixels, z 0, named
};
constexpr int kStrokeCount = 8;

// The window a frame shows in drawing units and its height in pixels.
struct ShownWindow {
    double left = 0, right = 0, bottom = 0, top = 0;
    double pixelHeight = 1;
    // Drawing units a pixel covers (0 when the window is empty).
    double UnitsPerPixel() const;
};

// A rectangle in drawing units.
struct DrawingRect {
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
};

// An RGB value as stored (red in the low byte) as the RGBA word of a
// vertex: each part taken as LongToRGB takes it, clamped to 0..255.
uint32_t VertexColour(int32_t colour);

// Arcs are divided so that no chord strays more than this many pixels from
// its arc, but never into steps of less than a degree nor more than 90.
constexpr double kArcTolerancePixels = 0.25;
// The chords of the arcs of one stroke a frame draws, at most: beyond it,
// every arc in view gets proportionally fewer (at least one), so a frame of
// many large arcs stays quick.
constexpr std::size_t kFrameArcChords = 4000000;

// The chords an arc of radius r pixels and sweep degrees is drawn with in
// a frame (1 when it is too small to divide; at most 3600).
int ArcChords(double radiusPixels, double sweep);

class ElementArrays {
public:
    // A line from (x1, y1) to (x2, y2), a point, an arc from (x1, y1) about
    // (cx, cy) through sweep degrees (clockwise positive) ending at
    // (x2, y2). name: the element's pick name (not kept for strokes that
    // carry none).
    void AddLine(Stroke s, uint32_t name, double x1, double y1, double x2, double y2, int32_t colour);
    void AddPoint(Stroke s, uint32_t name, double x, double y, int32_t colour);
    void AddArc(Stroke s, uint32_t name, double x1, double y1, double x2, double y2, double cx, double cy,
                double sweep, int32_t colour);

    // Room for that many more vertices of lines and points, and arcs, of
    // each stroke.
    void Reserve(const std::array<std::size_t, kStrokeCount>& vertices,
                 const std::array<std::size_t, kStrokeCount>& arcs);

    std::size_t Elements() const;
    bool Empty() const { return Elements() == 0; }
    // Bytes of memory the list holds.
    std::size_t Bytes() const;
    // Drops the spare room of the arrays once the list is built.
    void Trim();

    // Draws the whole list in a frame showing w: each stroke's lines and
    // points from their arrays, its arcs in w divided by their size on the
    // screen (arcs wholly outside w are left out) into at most about
    // chordBudget chords.
    void Draw(IGlSink& gl, const ShownWindow& w, std::size_t chordBudget = kFrameArcChords) const;
    // For a selection pass: every element that may meet `region`, one at a
    // time, under its name (pushed on the name stack) in the order of the
    // names, then those without a name.
    void DrawPicked(IGlSink& gl, const ShownWindow& w, const DrawingRect& region) const;

private:
    // Lines (two vertices each) or points of one stroke.
    struct Run {
        std::vector<float> xy;
        std::vector<uint32_t> rgba;   // a colour per vertex
        std::vector<uint32_t> names;  // a name per element, named strokes only
    };
    struct Arc {
        double x1, y1, x2, y2, cx, cy;
        double sweep;  // degrees, clockwise positive
        double radius;
        uint32_t rgba;
        uint32_t name;
    };
    class LineBatch;
    class ArcPen;
    class DashPen;

    static bool Named(Stroke s);
    void DrawRunPiece(IGlSink& gl, Stroke s, std::size_t first, std::size_t count) const;

    std::array<Run, kStrokeCount> runs_;
    std::array<std::vector<Arc>, kStrokeCount> arcs_;
};

// The element lists a sink keeps, by id.
class ElementListStore {
public:
    // Keeps list under id in place of any list of that id (null: drops it).
    void Keep(uint32_t id, std::unique_ptr<const ElementArrays> list);
    void Drop(uint32_t id) { lists_.erase(id); }
    // The list of that id, or null.
    const ElementArrays* Find(uint32_t id) const;
    bool Empty() const { return lists_.empty(); }
    void Clear() { lists_.clear(); }

private:
    std::map<uint32_t, std::unique_ptr<const ElementArrays>> lists_;
};

}  // namespace morv
