#pragma once
// The main view: an OpenGL 1.1 view (compatibility profile) that shows the
// displayed shape slots from their display lists. It repaints when asked
// (update()) after what it shows has changed, never while idle. It owns its
// context and builds its lists in it; whenever
// the context is created again, the indicator lists and the lists of every
// slot are rebuilt from the slots' data. Mouse input goes to the view's
// navigator, whose clicks and rectangles act through IViewActions. The view
// keeps its own state (switches, window, arrows); the main window's tool
// bar and the drawing editor change it through State().
#include <QOpenGLWidget>
#include <functional>
#include <memory>

#include "core/slot_plotter.h"
#include "view/navigation.h"
#include "view/qt/gl_api_sink.h"
#include "view/renderer.h"

namespace morv {

class MainViewWidget : public QOpenGLWidget, public ISlotPlotter, public IPickSource {
    Q_OBJECT
public:
    // choices: the main window's; the view draws and picks in its slot, and
    // the drawing editor's mode decides what a click does and what is drawn.
    explicit MainViewWidget(const EditingChoices& choices, QWidget* parent = nullptr);
    ~MainViewWidget() override;

    // Where clicks and rectangles act (the main window); nullptr: nowhere.
    void SetActions(IViewActions* actions) { actions_ = actions; }
    MainViewNavigator& Navigator() { return *nav_; }
    ViewState& State() { return state_; }

    // Rebuilds the slot's lists from what the slot holds: a shape program's
    // slot from its chain; a drawing from the group being edited when it is
    // the current slot, else from its own group.
    void PlotSlot(int slot) override;
    void PlotGroupNow(int slot);
    // Runs f with the view's context current on its drawing sink (nothing
    // without a context), then repaints.
    void Draw(const std::function<void(IGlSink&)>& f);
    // Rebuilds every slot's lists from the slots' own data.
    void RebuildSlotLists();
    // Builds lists 80, 81 and 82 again (after the view colours changed).
    void RebuildIndicators();

    // One selection-mode frame around a pixel of the view.
    PickHits PickAt(double x, double y) override;

    // Around a modal window that draws with OpenGL of its own the view asks
    // for no repaints; resuming repaints once.
    void SuspendRendering() { suspended_ = true; }
    void ResumeRendering();
    bool RenderingActive() const { return !suspended_; }
    // Repaints the view at the next pass of the event loop (nothing while
    // suspended); several requests make one frame.
    void RequestRepaint();
    // Frames drawn so far.
    int FrameCount() const { return frames_; }

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    class Forward;
    void BuildSlotList(int slot);
    void BuildSlotLists();
    void BuildIndicators();
    // Runs f with the context current (nothing when there is no context).
    template <class F>
    void WithContext(F&& f);

    ViewState state_;
    GlApiSink sink_;
    bool suspended_ = false;
    int frames_ = 0;
    IViewActions* actions_ = nullptr;
    const EditingChoices& choices_;
    std::unique_ptr<Forward> forward_;
    std::unique_ptr<MainViewNavigator> nav_;
};

// The surface format of every view: compatibility profile, depth buffer.
QSurfaceFormat ViewSurfaceFormat();

// One selection-mode pass of render over a region 6 wide and 8 high around
// pixel (x, y) of view w, whose context it makes current; nothing without
// a context. render is given that region.
PickHits SelectionPick(QOpenGLWidget& w, double x, double y, const std::function<void(const PickRegion&)>& render);

}  // namespace morv
