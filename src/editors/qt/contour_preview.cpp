/*
 * Draws one operation slot in an OpenGL view of its own, using a view state that the owner holds
 * and this widget only refers to. List-building commands go to a single sink, either through Draw,
 * which makes the context current first, or from initializeGL, where Qt has done so. Mouse events
 * leave through optional callbacks, and each is followed by a repaint request, so a handler only
 * has to change the state.
 */
#include "editors/qt/contour_preview.h"

#include <QMouseEvent>

#include "core/tracer.h"
#include "view/display_lists.h"
#include "view/qt/key_codes.h"
#include "view/qt/main_view_widget.h"
#include "view/renderer.h"
#include "view/view_state.h"

namespace morv {

namespace {
// Left gives 1, right 2, both 3; a middle button alone gives 0.
int ButtonMask(Qt::MouseButtons b) { return ((b & Qt::LeftButton) ? 1 : 0) | ((b & Qt::RightButton) ? 2 : 0); }
}  // namespace

ContourPreview::ContourPreview(ViewState& window, const EditingChoices& choices, QWidget* parent)
    : QOpenGLWidget(parent), window_(window), choices_(choices) {
    setFormat(ViewSurfaceFormat());
    setMinimumSize(200, 150);
    setObjectName("PlotCL");
}

void ContourPreview::Draw(const std::function<void(IGlSink&)>& f) {
    // There is no context before Qt has initialized the widget. An early f is dropped, so lists it
    // would have built must come from rebuildLists.
    if (isValid()) {
        makeCurrent();
        RunCommand([&] { f(sink_); });
        doneCurrent();
    }
    update();
}

void ContourPreview::initializeGL() {
    // A new context holds no lists.
    RunCommand([&] {
        BuildSegArrows(sink_);
        BuildHeadingIndicator(sink_);
        BuildOriginIndicator(sink_);
        if (rebuildLists) rebuildLists(sink_);
    });
}

void ContourPreview::resizeGL(int w, int h) {
    // A height of 0 keeps the last aspect instead of dividing by it; 300 x 200 gives 1.5.
    if (h > 0) window_.aspect = static_cast<double>(w) / h;
}

void ContourPreview::paintGL() {
    ++frames_;
    const Rgb bg = LongToRGB(ColSDA);
    sink_.ClearColor(bg.r, bg.g, bg.b, 1);
    sink_.MatrixMode(GlMatrix::Projection);
    sink_.LoadIdentity();
    sink_.MatrixMode(GlMatrix::ModelView);
    sink_.LoadIdentity();
    RunCommand([&] { RenderNewCL(sink_, window_, choices_.pathShape, width(), height()); });
}

PickHits ContourPreview::PickAt(double x, double y) {
    PickHits hits = SelectionPick(*this, x, y, [&](const PickRegion& region) {
        RunCommand([&] { RenderNewCL(sink_, window_, choices_.pathShape, width(), height(), &region); });
    });
    update();
    return hits;
}

void ContourPreview::mousePressEvent(QMouseEvent* e) {
    const QPointF p = e->position();
    if (mouseDown) mouseDown(ButtonMask(e->buttons()), ClassicShift(e->modifiers()), p.x(), p.y());
    update();
}

void ContourPreview::mouseMoveEvent(QMouseEvent* e) {
    const QPointF p = e->position();
    if (mouseMove) mouseMove(ButtonMask(e->buttons()), ClassicShift(e->modifiers()), p.x(), p.y());
    update();
}

void ContourPreview::mouseReleaseEvent(QMouseEvent* e) {
    const QPointF p = e->position();
    // On release Qt has already removed the button from buttons(), which would give 0 for a lone
    // left button; button() still names it.
    if (mouseUp) mouseUp(ButtonMask(e->button()), ClassicShift(e->modifiers()), p.x(), p.y());
    update();
}

void ContourPreview::mouseDoubleClickEvent(QMouseEvent*) {
    if (doubleClick) doubleClick();
    update();
}

}  // namespace morv
