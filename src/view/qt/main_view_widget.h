#pragma once
// The main view's drawing surface: an OpenGL 1.1 view (compatibility
// profile) inside the main window.
#include <QOpenGLWidget>

namespace morv {

class MainViewWidget : public QOpenGLWidget {
    Q_OBJECT
public:
    explicit MainViewWidget(QWidget* parent = nullptr);
    // Background colour as a stored colour value (red in the low byte).
    void SetBackground(long rgb);
    long Background() const { return background_; }

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;

private:
    long background_ = 0;
};

// The surface format of every view: compatibility profile, depth buffer.
QSurfaceFormat ViewSurfaceFormat();

}  // namespace morv
