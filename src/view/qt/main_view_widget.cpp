#include "view/qt/main_view_widget.h"

#include <GL/gl.h>

#include <QSurfaceFormat>

namespace morv {

QSurfaceFormat ViewSurfaceFormat() {
    QSurfaceFormat f;
    f.setRenderableType(QSurfaceFormat::OpenGL);
    f.setProfile(QSurfaceFormat::CompatibilityProfile);
    f.setVersion(2, 1);
    f.setDepthBufferSize(24);
    return f;
}

MainViewWidget::MainViewWidget(QWidget* parent) : QOpenGLWidget(parent) {
    setFormat(ViewSurfaceFormat());
    setMinimumSize(200, 150);
}

void MainViewWidget::SetBackground(long rgb) {
    background_ = rgb;
    update();
}

void MainViewWidget::initializeGL() {
    glEnable(GL_DEPTH_TEST);
}

void MainViewWidget::resizeGL(int w, int h) { glViewport(0, 0, w, h); }

void MainViewWidget::paintGL() {
    const float r = static_cast<float>(background_ & 0xFF) / 255.0f;
    const float g = static_cast<float>((background_ >> 8) & 0xFF) / 255.0f;
    const float b = static_cast<float>((background_ >> 16) & 0xFF) / 255.0f;
    glClearColor(r, g, b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

}  // namespace morv
