#pragma once
// The drawing sink that forwards every call to OpenGL 1.1 in the current
// context (and the bitmap text to GLUT). It keeps the element lists of the
// view it draws, as the context keeps its display lists: one a view.
#include <memory>

#include "view/element_arrays.h"
#include "view/gl_sink.h"

namespace morv {

class GlApiSink : public IGlSink {
public:
    void NewList(uint32_t id) override;
    void EndList() override;
    void DeleteList(uint32_t id) override;
    void CallList(uint32_t id) override;
    void NewArrays(uint32_t id, std::unique_ptr<const ElementArrays> list) override;
    const ElementArrays* Arrays(uint32_t id) const override { return arrays_.Find(id); }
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

private:
    ElementListStore arrays_;
};

// Readies GLUT for its bitmap fonts (needs the display the windows use),
// keeping the program's arguments (argv must live as long as the program):
// GLUT itself starts when text is first drawn. Without it, bitmap text
// draws nothing.
void InitGlut(int* argc, char** argv);
// Whether bitmap text can be drawn, GLUT started here when it was readied.
bool GlutReady();

}  // namespace morv
