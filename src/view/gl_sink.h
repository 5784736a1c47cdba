#pragma once
// The immediate-mode drawing calls the views make, as an interface: the
// window layer forwards them to OpenGL (view/qt/gl_api_sink.h), tests record
// them (view/recording_gl_sink.h). Everything that draws a view, builds a
// display list or places an indicator goes through an IGlSink, so the whole
// drawing logic runs headless.
//
// The calls mirror OpenGL 1.1 one to one. Coordinates are passed as doubles
// and reach OpenGL in single precision (glVertex3f and friends), as the views
// always drew them. Beside the display lists a sink keeps element lists: the
// lines and arcs of a slot held compactly (view/element_arrays.h), which the
// renderers draw through vertex arrays at every frame.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace morv {

class ElementArrays;

// A coordinate in the single precision OpenGL takes: NaN becomes 0 and
// values beyond its range are clamped (converting them would be undefined).
float GlFloat(double v);

// Primitive of a Begin/End pair.
enum class GlPrim { Points, Lines, LineStrip, LineLoop, Triangles, Quads, Polygon };

// Server-side switches the views use.
enum class GlCap { DepthTest, LineStipple };

// Matrix stack that MatrixMode makes current.
enum class GlMatrix { ModelView, Projection };

// Bitmap fonts for numbers and labels.
enum class GlFont { Helvetica10, Helvetica12 };

class IGlSink {
public:
    virtual ~IGlSink() = default;

    // Display lists. NewList compiles (GL_COMPILE) and replaces a list of the
    // same id; calling or deleting a list that does not exist does nothing.
    // DeleteList deletes an element list of that id too.
    virtual void NewList(uint32_t id) = 0;
    virtual void EndList() = 0;
    virtual void DeleteList(uint32_t id) = 0;
    virtual void CallList(uint32_t id) = 0;

    // Element lists, in the id space of the display lists: NewArrays keeps
    // `list` under id in place of any list of that id (a null list deletes
    // it); Arrays is the list of that id, or null.
    virtual void NewArrays(uint32_t id, std::unique_ptr<const ElementArrays> list) = 0;
    virtual const ElementArrays* Arrays(uint32_t id) const = 0;

    // Vertex arrays (glVertexPointer, glColorPointer, glDrawArrays): count
    // vertices, their x and y in pairs from xy, each in its colour from rgba
    // (red in the low byte, alpha in the high one), at depth z, drawn as
    // primitives of one kind outside any Begin/End. The arrays are read
    // before the call returns.
    virtual void DrawArrays(GlPrim prim, const float* xy, const uint32_t* rgba, std::size_t count, double z) = 0;

    // Primitives.
    virtual void Begin(GlPrim prim) = 0;
    virtual void End() = 0;
    virtual void Vertex(double x, double y, double z = 0) = 0;
    virtual void Color(double r, double g, double b) = 0;
    virtual void LineWidth(double width) = 0;
    virtual void PointSize(double size) = 0;
    virtual void LineStipple(int factor, uint16_t pattern) = 0;
    virtual void Enable(GlCap cap) = 0;
    virtual void Disable(GlCap cap) = 0;

    // Matrices.
    virtual void MatrixMode(GlMatrix mode) = 0;
    virtual void PushMatrix() = 0;
    virtual void PopMatrix() = 0;
    virtual void LoadIdentity() = 0;
    virtual void Translate(double x, double y, double z) = 0;
    virtual void Rotate(double degrees, double x, double y, double z) = 0;
    virtual void Scale(double x, double y, double z) = 0;
    // Multiplies the current matrix by a 2D orthographic window (z -1..1).
    virtual void Ortho2D(double left, double right, double bottom, double top) = 0;
    // Multiplies the current matrix by a perspective projection.
    virtual void Perspective(double fovyDegrees, double aspect, double zNear, double zFar) = 0;

    // Selection-mode names.
    virtual void InitNames() = 0;
    virtual void PushName(uint32_t name) = 0;
    virtual void PopName() = 0;

    // Bitmap text: a raster position, a move of it in pixels (an empty
    // bitmap with that advance), then the characters of text.
    virtual void RasterPos(double x, double y, double z) = 0;
    virtual void BitmapMove(double dx, double dy) = 0;
    virtual void BitmapText(GlFont font, const std::string& text) = 0;

    // Frame.
    virtual void ClearColor(double r, double g, double b, double a) = 0;
    // Clears the colour and the depth buffer.
    virtual void Clear() = 0;
    virtual void Flush() = 0;
};

// Draws nothing: for headless runs that need only what drawing works out
// on the way (a slot's end point and limits), at no cost in memory: it
// keeps no list.
class NullGlSink : public IGlSink {
public:
    void NewList(uint32_t) override {}
    void EndList() override {}
    void DeleteList(uint32_t) override {}
    void CallList(uint32_t) override {}
    void NewArrays(uint32_t, std::unique_ptr<const ElementArrays>) override;
    const ElementArrays* Arrays(uint32_t) const override { return nullptr; }
    void DrawArrays(GlPrim, const float*, const uint32_t*, std::size_t, double) override {}
    void Begin(GlPrim) override {}
    void End() override {}
    void Vertex(double, double, double) override {}
    void Color(double, double, double) override {}
    void LineWidth(double) override {}
    void PointSize(double) override {}
    void LineStipple(int, uint16_t) override {}
    void Enable(GlCap) override {}
    void Disable(GlCap) override {}
    void MatrixMode(GlMatrix) override {}
    void PushMatrix() override {}
    void PopMatrix() override {}
    void LoadIdentity() override {}
    void Translate(double, double, double) override {}
    void Rotate(double, double, double, double) override {}
    void Scale(double, double, double) override {}
    void Ortho2D(double, double, double, double) override {}
    void Perspective(double, double, double, double) override {}
    void InitNames() override {}
    void PushName(uint32_t) override {}
    void PopName() override {}
    void RasterPos(double, double, double) override {}
    void BitmapMove(double, double) override {}
    void BitmapText(GlFont, const std::string&) override {}
    void ClearColor(double, double, double, double) override {}
    void Clear() override {}
    void Flush() override {}
};

}  // namespace morv
