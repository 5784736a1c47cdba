#pragma once
// The contour dialog's preview: an OpenGL 1.1 view of its own (its own
// context and lists) that draws the operation's slot through the
// views' renderer, picks in selection mode and passes the mouse on. It
// repaints when asked, never while idle.
#include <QOpenGLWidget>
#include <functional>

#include "core/editing_choices.h"
#include "view/navigation.h"
#include "view/qt/gl_api_sink.h"
#include "view/view_state.h"

namespace morv {

class ContourPreview : public QOpenGLWidget, public IPickSource {
    Q_OBJECT
public:
    // window: the preview's view state, kept by the dialog's model; choices:
    // whose operation slot (pathShape) it draws.
    ContourPreview(ViewState& window, const EditingChoices& choices, QWidget* parent = nullptr);
    const ViewState& Window() const { return window_; }

    // Builds the lists a new context needs (the slot, its tab pieces).
    std::function<void(IGlSink&)> rebuildLists;
    // Mouse handlers: (button mask, shift mask, x, y).
    std::function<void(int, int, double, double)> mouseDown, mouseUp;
    std::function<void(int, int, double, double)> mouseMove;
    std::function<void()> doubleClick;

    // Runs f with the context current (nothing without one), then repaints.
    void Draw(const std::function<void(IGlSink&)>& f);
    PickHits PickAt(double x, double y) override;
    int FrameCount() const { return frames_; }
    // The preview's own element list of that id (null: none).
    const ElementArrays* Arrays(uint32_t id) const { return sink_.Arrays(id); }

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    ViewState& window_;
    const EditingChoices& choices_;
    GlApiSink sink_;
    int frames_ = 0;
};

}  // namespace morv
