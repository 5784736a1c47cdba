#include "view/qt/gl_api_sink.h"

#include <GL/freeglut.h>
#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cstdlib>

namespace morv {

namespace {
bool glutReady = false;
// The program's arguments, kept for GLUT until text is first drawn.
bool glutWanted = false;
int glutArgc = 0;
char** glutArgv = nullptr;

// Vertices of one glDrawArrays call at most: a large array is drawn in
// pieces, so the driver never copies more than a piece of it at once.
constexpr std::size_t kArrayPiece = 1 << 16;

GLfloat F(double v) { return GlFloat(v); }

GLenum Prim(GlPrim p) {
    switch (p) {
        case GlPrim::Points: return GL_POINTS;
        case GlPrim::Lines: return GL_LINES;
        case GlPrim::LineStrip: return GL_LINE_STRIP;
        case GlPrim::LineLoop: return GL_LINE_LOOP;
        case GlPrim::Triangles: return GL_TRIANGLES;
        case GlPrim::Quads: return GL_QUADS;
        case GlPrim::Polygon: return GL_POLYGON;
    }
    return GL_POINTS;
}

GLenum Cap(GlCap c) { return c == GlCap::DepthTest ? GL_DEPTH_TEST : GL_LINE_STIPPLE; }
}  // namespace

void InitGlut(int* argc, char** argv) {
    if (glutReady || glutWanted) return;
    // GLUT opens its own connection to the X display and ends the program
    // when there is none: without one, numbers are simply not drawn.
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return;
    // Its start (a second connection, the display's GL driver looked up
    // again) took a fifth of a second or more of every start-up: it is
    // made when text is first drawn.
    glutWanted = true;
    glutArgc = *argc;
    glutArgv = argv;
}

bool GlutReady() {
    if (!glutReady && glutWanted) {
        glutWanted = false;
        glutInit(&glutArgc, glutArgv);
        glutReady = true;
    }
    return glutReady;
}

void GlApiSink::NewList(uint32_t id) {
    arrays_.Drop(id);
    glNewList(id, GL_COMPILE);
}
void GlApiSink::EndList() { glEndList(); }
void GlApiSink::DeleteList(uint32_t id) {
    glDeleteLists(id, 1);
    arrays_.Drop(id);
}
void GlApiSink::CallList(uint32_t id) { glCallList(id); }

void GlApiSink::NewArrays(uint32_t id, std::unique_ptr<const ElementArrays> list) {
    glDeleteLists(id, 1);
    arrays_.Keep(id, std::move(list));
}

void GlApiSink::DrawArrays(GlPrim prim, const float* xy, const uint32_t* rgba, std::size_t count, double z) {
    if (count == 0) return;
    // Pieces hold whole lines or points; other primitives go in one piece.
    const std::size_t piece = prim == GlPrim::Lines || prim == GlPrim::Points ? kArrayPiece : count;
    glPushMatrix();
    glTranslatef(0, 0, F(z));
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    for (std::size_t first = 0; first < count; first += piece) {
        glVertexPointer(2, GL_FLOAT, 0, xy + 2 * first);
        glColorPointer(4, GL_UNSIGNED_BYTE, 0, rgba + first);
        glDrawArrays(Prim(prim), 0, static_cast<GLsizei>(std::min(piece, count - first)));
    }
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glPopMatrix();
}
void GlApiSink::Begin(GlPrim prim) { glBegin(Prim(prim)); }
void GlApiSink::End() { glEnd(); }
void GlApiSink::Vertex(double x, double y, double z) { glVertex3f(F(x), F(y), F(z)); }
void GlApiSink::Color(double r, double g, double b) { glColor3f(F(r), F(g), F(b)); }
void GlApiSink::LineWidth(double width) { glLineWidth(F(width)); }
void GlApiSink::PointSize(double size) { glPointSize(F(size)); }
void GlApiSink::LineStipple(int factor, uint16_t pattern) { glLineStipple(factor, pattern); }
void GlApiSink::Enable(GlCap cap) { glEnable(Cap(cap)); }
void GlApiSink::Disable(GlCap cap) { glDisable(Cap(cap)); }
void GlApiSink::MatrixMode(GlMatrix mode) {
    glMatrixMode(mode == GlMatrix::ModelView ? GL_MODELVIEW : GL_PROJECTION);
}
void GlApiSink::PushMatrix() { glPushMatrix(); }
void GlApiSink::PopMatrix() { glPopMatrix(); }
void GlApiSink::LoadIdentity() { glLoadIdentity(); }
void GlApiSink::Translate(double x, double y, double z) { glTranslatef(F(x), F(y), F(z)); }
void GlApiSink::Rotate(double degrees, double x, double y, double z) { glRotatef(F(degrees), F(x), F(y), F(z)); }
void GlApiSink::Scale(double x, double y, double z) { glScalef(F(x), F(y), F(z)); }
void GlApiSink::Ortho2D(double left, double right, double bottom, double top) { gluOrtho2D(left, right, bottom, top); }
void GlApiSink::Perspective(double fovyDegrees, double aspect, double zNear, double zFar) {
    gluPerspective(fovyDegrees, aspect, zNear, zFar);
}
void GlApiSink::InitNames() { glInitNames(); }
void GlApiSink::PushName(uint32_t name) { glPushName(name); }
void GlApiSink::PopName() { glPopName(); }
void GlApiSink::RasterPos(double x, double y, double z) { glRasterPos3f(F(x), F(y), F(z)); }
void GlApiSink::BitmapMove(double dx, double dy) { glBitmap(0, 0, 0, 0, F(dx), F(dy), nullptr); }
void GlApiSink::BitmapText(GlFont font, const std::string& text) {
    if (!GlutReady()) return;
    void* f = font == GlFont::Helvetica12 ? GLUT_BITMAP_HELVETICA_12 : GLUT_BITMAP_HELVETICA_10;
    for (unsigned char c : text) glutBitmapCharacter(f, c);
}
void GlApiSink::ClearColor(double r, double g, double b, double a) { glClearColor(F(r), F(g), F(b), F(a)); }
void GlApiSink::Clear() { glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT); }
void GlApiSink::Flush() { glFlush(); }

}  // namespace morv
