/*
 * Shows the shape slots in an OpenGL widget and turns mouse input into navigation. Qt's events are
 * translated to classic codes and handed to the navigator, which works on the shared view state
 * and calls back through the forwarding class; the handler then asks for a repaint. Display lists
 * are built apart from painting: initializeGL fills them for a new context, and later rebuilds
 * make the context current themselves. paintGL only prepares the background and matrices and
 * leaves the drawing to RenderMain, which picking runs too, in selection mode.
 */
#include "view/qt/main_view_widget.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <QMouseEvent>
#include <QSurfaceFormat>
#include <QWheelEvent>

#include "core/globals.h"
#include "core/tracer.h"
#include "view/display_lists.h"
#include "view/qt/key_codes.h"
#include "view/renderer.h"
#include "view/view_state.h"

namespace morv {

// The compatibility profile is required: display lists, the matrix stacks and selection mode, all
// used here, are absent from a core profile.
QSurfaceFormat ViewSurfaceFormat() {
    QSurfaceFormat f;
    f.setRenderableType(QSurfaceFormat::OpenGL);
    f.setProfile(QSurfaceFormat::CompatibilityProfile);
    f.setVersion(2, 1);
    f.setDepthBufferSize(24);
    return f;
}

namespace {
constexpr int kSelectBufferSize = 512;
// The pick region in the device's pixels.
constexpr double kPickWidth = 6, kPickHeight = 8;
}  // namespace

// Passes the navigator's requests to the installed actions.
class MainViewWidget::Forward : public IViewActions {
public:
    // Keeps only a reference to the widget and reads actions_ at each request, so SetActions may
    // install, replace or clear the actions at any time.
    explicit Forward(MainViewWidget& w) : w_(w) {}
    void ToggleSelect(int32_t n, int32_t& last, int32_t& first) override {
        if (w_.actions_) w_.actions_->ToggleSelect(n, last, first);
    }
    void SetOrder(int32_t n) override {
        if (w_.actions_) w_.actions_->SetOrder(n);
    }
    void SetClosedChainFirstElement(int32_t n) override {
        if (w_.actions_) w_.actions_->SetClosedChainFirstElement(n);
    }
    void MarqueeSelect(const Point3& a, const Point3& b) override {
        if (w_.actions_) w_.actions_->MarqueeSelect(a, b);
    }
    void UpdateGroupShape(int slot) override {
        if (w_.actions_) w_.actions_->UpdateGroupShape(slot);
    }
    // The one request with a fallback: with no actions installed the view rebuilds the group's
    // lists itself, while the others are dropped.
    void PlotGroup(int slot) override {
        if (w_.actions_) w_.actions_->PlotGroup(slot);
        else w_.PlotGroupNow(slot);
    }
    void ShowScaleButton(bool pressed) override {
        if (w_.actions_) w_.actions_->ShowScaleButton(pressed);
    }

private:
    MainViewWidget& w_;
};

// The navigator is given state_ and *forward_, so both must be declared before nav_ in the class,
// as members are built in that order. choices is kept by reference and must outlive the widget.
MainViewWidget::MainViewWidget(const EditingChoices& choices, QWidget* parent)
    : QOpenGLWidget(parent),
      choices_(choices),
      forward_(std::make_unique<Forward>(*this)),
      nav_(std::make_unique<MainViewNavigator>(state_, *forward_, choices)) {
    setFormat(ViewSurfaceFormat());
    setMinimumSize(200, 150);
    // Without tracking, move events arrive only while a button is held.
    setMouseTracking(false);
    setFocusPolicy(Qt::StrongFocus);
}

// Defined here because unique_ptr can only destroy Forward where that class is complete.
MainViewWidget::~MainViewWidget() = default;

// Calls update() directly, so one frame follows even when nothing asked for a repaint during the
// suspension.
void MainViewWidget::ResumeRendering() {
    suspended_ = false;
    update();
}

void MainViewWidget::RequestRepaint() {
    if (!suspended_) update();
}

// Does nothing before the context exists; initializeGL builds all lists later anyway. The local
// guard releases the context on every way out, also when f throws.
template <class F>
void MainViewWidget::WithContext(F&& f) {
    if (!isValid()) return;
    makeCurrent();
    struct Done {
        MainViewWidget& w;
        ~Done() { w.doneCurrent(); }
    } done{*this};
    f();
}

void MainViewWidget::PlotSlot(int slot) {
    if (slot < 0 || slot >= kSlotCount) return;
    WithContext([&] { BuildSlotList(slot); });
    RequestRepaint();
}

// The guard is declared before the context is taken, so its repaint request comes after the
// context has been released, even when the build throws.
void MainViewWidget::PlotGroupNow(int slot) {
    // A build that fails has dropped the old lists: the view shows that too.
    struct Repaint {
        MainViewWidget& w;
        ~Repaint() { w.RequestRepaint(); }
    } repaint{*this};
    WithContext([&] { PlotGroup(sink_, state_, slot); });
}

void MainViewWidget::Draw(const std::function<void(IGlSink&)>& f) {
    WithContext([&] { f(sink_); });
    RequestRepaint();
}

// Needs the context current and s within the slot range; it checks neither. The group being edited
// replaces the slot's own group only for a CAD slot that is also the chosen one.
void MainViewWidget::BuildSlotList(int s) {
    ShapeSlot& sl = ShapeSlots[s];
    RunCommand([&] {
        if (sl.source == ssCAD && s == choices_.slot) {
            // A drawing being filtered is held by its slot alone (Cgrp empty).
            PlotGroupOf(sink_, state_, s, Cgrp.empty() ? sl.grp : Cgrp);
        } else if (sl.source == ssCAD) {
            PlotHeldGroup(sink_, state_, s, sl.grp);
        } else {
            PlotChainOf(sink_, state_, s, sl.chain);
        }
    });
}

void MainViewWidget::BuildSlotLists() {
    for (int s = 0; s < kSlotCount; ++s) BuildSlotList(s);
}

void MainViewWidget::BuildIndicators() {
    RunCommand([&] {
        BuildHeadingIndicator(sink_);
        BuildOriginIndicator(sink_);
        BuildSegArrows(sink_);
    });
}

void MainViewWidget::RebuildSlotLists() {
    WithContext([&] { BuildSlotLists(); });
    RequestRepaint();
}

void MainViewWidget::RebuildIndicators() {
    WithContext([&] { BuildIndicators(); });
    RequestRepaint();
}

// Qt makes the context current before this call, so the builders run without WithContext.
void MainViewWidget::initializeGL() {
    // A new context holds no lists: build everything the view calls.
    BuildIndicators();
    BuildSlotLists();
}

// A height of 0 keeps the former aspect and avoids a division by zero. The cast keeps the
// fraction: 300 by 200 gives 1.5, not 1.
void MainViewWidget::resizeGL(int w, int h) {
    if (h > 0) state_.aspect = static_cast<double>(w) / h;
}

void MainViewWidget::paintGL() {
    ++frames_;
    Rgb bg = LongToRGB(ColSDA);
    // Opaque: the view is composed into the window, where alpha 0 would let
    // the window background show through.
    sink_.ClearColor(bg.r, bg.g, bg.b, 1);
    // Both matrices start from identity in every frame, and the model view matrix is left selected
    // for RenderMain.
    sink_.MatrixMode(GlMatrix::Projection);
    sink_.LoadIdentity();
    sink_.MatrixMode(GlMatrix::ModelView);
    sink_.LoadIdentity();
    RenderMain(sink_, state_, choices_.drawingMode, width(), height());
}

// Qt's x and y are logical pixels with y downwards, while OpenGL counts device pixels upwards.
// With a ratio of 2, a view 300 high and y = 100, the pick centre lies at 600 - 200 = 400, and
// render is given a region of 3 by 4 logical pixels.
PickHits SelectionPick(QOpenGLWidget& w, double x, double y, const std::function<void(const PickRegion&)>& render) {
    PickHits hits;
    if (!w.isValid()) return hits;
    w.makeCurrent();
    const double dpr = w.devicePixelRatioF();
    const PickRegion region{x, y, kPickWidth / dpr, kPickHeight / dpr};
    GLuint buffer[kSelectBufferSize] = {};
    // The buffer must be set before selection mode is entered, and must stay alive until that mode
    // is left.
    glSelectBuffer(kSelectBufferSize, buffer);
    glViewport(0, 0, static_cast<GLsizei>(w.width() * dpr), static_cast<GLsizei>(w.height() * dpr));
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    glRenderMode(GL_SELECT);
    glInitNames();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // The pick matrix is multiplied onto the identity just loaded. render has to multiply its
    // projection onto it in turn: loading identity there would lose the narrowing to the region.
    gluPickMatrix(x * dpr, vp[3] - y * dpr, kPickWidth, kPickHeight, vp);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    render(region);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glFlush();
    // Leaving selection mode returns the number of hits, or -1 when the buffer overflowed, so the
    // count must be taken before the buffer is parsed.
    const int count = glRenderMode(GL_RENDER);
    w.doneCurrent();
    return ParseSelectBuffer(buffer, kSelectBufferSize, count);
}

// Draws with the same state and mode as paintGL, so what can be hit follows what is shown; frames_
// does not count this pass.
PickHits MainViewWidget::PickAt(double x, double y) {
    PickHits hits = SelectionPick(*this, x, y, [&](const PickRegion& region) {
        RenderMain(sink_, state_, choices_.drawingMode, width(), height(), &region);
    });
    RequestRepaint();
    return hits;
}

// Passes all buttons now held, and the widget itself as the source of picks, through which the
// navigator can reach PickAt.
void MainViewWidget::mousePressEvent(QMouseEvent* e) {
    const QPointF p = e->position();
    nav_->PressButton(ClassicButtons(e->buttons()), ClassicShift(e->modifiers()), p.x(), p.y(), *this);
    RequestRepaint();
}

void MainViewWidget::mouseMoveEvent(QMouseEvent* e) {
    const QPointF p = e->position();
    nav_->MovePointer(ClassicButtons(e->buttons()), ClassicShift(e->modifiers()), p.x(), p.y(), width(), height());
    RequestRepaint();
}

// Uses button(), the one just released, because buttons() no longer contains it: letting go of the
// left button while the right is held passes 1, not 2.
void MainViewWidget::mouseReleaseEvent(QMouseEvent* e) {
    const QPointF p = e->position();
    nav_->ReleaseButton(ClassicButtons(e->button()), ClassicShift(e->modifiers()), p.x(), p.y());
    RequestRepaint();
}

// The base handler would treat this as another press; overriding it keeps the second press from
// the navigator, though its release still arrives.
void MainViewWidget::mouseDoubleClickEvent(QMouseEvent*) {
    nav_->EnableAutoScale();
    RequestRepaint();
}

void MainViewWidget::wheelEvent(QWheelEvent* e) {
    const QPointF p = e->position();
    const int d = e->angleDelta().y();
    if (d == 0) return;  // a sideways scroll is no zoom step
    nav_->WheelMouse(d, p.x(), p.y(), width(), height());
    RequestRepaint();
}

}  // namespace morv
