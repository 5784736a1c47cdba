#pragma once
// An IGlSink that draws nothing and records every call, for headless tests of
// whatever draws a view. Calls made while a display list is being compiled go
// into that list; all other calls go into `calls`. Element lists are kept as
// given. Shapes() turns a call sequence into its primitives with the state
// each one was drawn in.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "view/element_arrays.h"
#include "view/gl_sink.h"

namespace morv {

struct GlCall {
    enum class Op {
        NewList, EndList, DeleteList, CallList,
        Begin, End, Vertex, Color, LineWidth, PointSize, LineStipple, Enable, Disable,
        MatrixMode, PushMatrix, PopMatrix, LoadIdentity, Translate, Rotate, Scale, Ortho2D,
        Perspective, InitNames, PushName, PopName, RasterPos, BitmapMove, BitmapText,
        ClearColor, Clear, Flush, NewArrays, DrawArrays,
    };
    Op op = Op::Flush;
    double v[4] = {0, 0, 0, 0};  // numeric arguments in call order (DrawArrays: z)
    uint32_t id = 0;             // list id, name, pattern, or enum value (DrawArrays: GlPrim)
    std::string text;            // BitmapText
    std::vector<float> xy;       // DrawArrays: the vertices' x and y
    std::vector<uint32_t> rgba;  // DrawArrays: their colours
};

struct GlVertex {
    double x = 0, y = 0, z = 0;
    bool operator==(const GlVertex&) const = default;
};

// One Begin/End primitive, or one DrawArrays call, with the state it was
// drawn in.
struct GlShape {
    GlPrim prim = GlPrim::Points;
    std::vector<GlVertex> vertices;
    std::vector<uint32_t> rgba;       // DrawArrays: a colour per vertex
    double r = 1, g = 1, b = 1;       // colour at the first vertex
    bool stippled = false;
    int stippleFactor = 1;
    uint16_t stipplePattern = 0xFFFF;
    double lineWidth = 1;
    double pointSize = 1;
    std::vector<uint32_t> names;      // name stack at Begin, bottom first
};

// A piece of bitmap text with the raster position it was drawn at.
struct GlText {
    GlFont font = GlFont::Helvetica10;
    std::string text;
    GlVertex at;
    double r = 1, g = 1, b = 1;
};

class RecordingGlSink : public IGlSink {
public:
    void NewList(uint32_t id) override;
    void EndList() override;
    void DeleteList(uint32_t id) override;
    void CallList(uint32_t id) override;
    void NewArrays(uint32_t id, std::unique_ptr<const ElementArrays> list) override;
    const ElementArrays* Arrays(uint32_t id) const override { return arrays.Find(id); }
    void DrawArrays(GlPrim prim, const float* xy, const uint32_t* rgba, std::size_t count, double z) override;
    void Begin(GlPrim prim) override;
    void End() override;
    void Vertex(double x, double y, double z = 0) override;
    void Color(double r, double g, double b) override;
    void LineWidth(double width) override;
    void PointSize(double size) override;
    void LineStipple(int factor, uint16_t pattern) override;
    void Enable(GlCap cap) override;
    void Disable(GlCap cap) override;
    void MatrixMode(GlMatrix mode) override;
    void PushMatrix() override;
    void PopMatrix() override;
    void LoadIdentity() override;
    void Translate(double x, double y, double z) override;
    void Rotate(double degrees, double x, double y, double z) override;
    void Scale(double x, double y, double z) override;
    void Ortho2D(double left, double right, double bottom, double top) override;
    void Perspective(double fovyDegrees, double aspect, double zNear, double zFar) override;
    void InitNames() override;
    void PushName(uint32_t name) override;
    void PopName() override;
    void RasterPos(double x, double y, double z) override;
    void BitmapMove(double dx, double dy) override;
    void BitmapText(GlFont font, const std::string& text) override;
    void ClearColor(double r, double g, double b, double a) override;
    void Clear() override;
    void Flush() override;

    // Forgets every call and every list.
    void Reset();
    // Whether there is a display list or an element list of that id.
    bool HasList(uint32_t id) const { return lists.count(id) > 0 || arrays.Find(id) != nullptr; }
    // The calls compiled into a list; empty when there is no such list.
    const std::vector<GlCall>& List(uint32_t id) const;
    // The frame calls with every CallList replaced by the list's calls
    // (recursively; a list that does not exist adds nothing).
    std::vector<GlCall> Expanded() const;
    // Whether a list is being compiled now.
    bool Compiling() const { return compiling_; }

    std::vector<GlCall> calls;
    std::map<uint32_t, std::vector<GlCall>> lists;
    ElementListStore arrays;

private:
    void Add(GlCall c);
    void Expand(const std::vector<GlCall>& in, std::vector<GlCall>& out, int depth) const;

    bool compiling_ = false;
    uint32_t compilingId_ = 0;
    std::vector<GlCall> pending_;
};

// The primitives and texts of a call sequence, replaying colour, stipple,
// widths and the name stack (CallList entries are not followed: pass
// Expanded() to see through lists).
std::vector<GlShape> Shapes(const std::vector<GlCall>& calls);
std::vector<GlText> Texts(const std::vector<GlCall>& calls);
// Number of calls with the given op.
int CountOps(const std::vector<GlCall>& calls, GlCall::Op op);

}  // namespace morv
