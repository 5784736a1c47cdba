/*
 * Shows a program as a list of lines beside a 3D plot and keeps the two on the same line. A pick
 * in the plot goes by signal to SelectLine, which moves the list's current row; any change of that
 * row comes back through ListChanged to SetHighlight. Display lists need the plot's OpenGL
 * context, so they are built in initializeGL, and later only the highlight is rebuilt.
 */
#include "view/qt/backplot_window.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QListView>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/tracer.h"
#include "platform/settings_store.h"
#include "view/qt/key_codes.h"
#include "view/qt/main_view_widget.h"

namespace morv {

namespace {
constexpr int kListWidth = 320;
}  // namespace

int BackPlotLineModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    const std::size_t n = program_.LineCount();
    // Qt counts rows in int, so a longer program shows only its first INT_MAX lines.
    return n > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(n);
}

QVariant BackPlotLineModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() < 0) return QVariant();
    const std::string_view line = program_.Line(static_cast<std::size_t>(index.row()));
    return QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
}

BackPlotPlot::BackPlotPlot(const BackPlotProgram& program, BackPlotView& view, const BackPlotColours& colours,
                           QWidget* parent)
    : QOpenGLWidget(parent), program_(program), view_(view), colours_(colours) {
    // The format has to be set before the widget's context is created, hence in the constructor.
    setFormat(ViewSurfaceFormat());
    setObjectName("Plot3D");
    setMinimumSize(200, 150);
    setFocusPolicy(Qt::ClickFocus);
}

void BackPlotPlot::SetHighlight(long line) {
    highlight_ = line;
    // Before there is a context only the number is kept, and initializeGL builds the highlight
    // from it. Afterwards the context must be made current, since this runs outside the paint
    // handlers.
    if (isValid()) {
        makeCurrent();
        view_.BuildHighlight(sink_, program_, highlight_, colours_);
        doneCurrent();
    }
    update();
}

void BackPlotPlot::initializeGL() {
    // A new context holds no lists: build all three.
    view_.BuildAxes(sink_, colours_);
    view_.BuildModel(sink_, program_, colours_);
    view_.BuildHighlight(sink_, program_, highlight_, colours_);
}

void BackPlotPlot::resizeGL(int, int) { view_.Resize(width(), height()); }

void BackPlotPlot::paintGL() {
    ++frames_;
    sink_.ClearColor(0, 0, 0, 1);
    // Matrix calls such as Ortho2D multiply the current matrix, so both start from identity or
    // they would pile up over frames. ModelView is left current for Render.
    sink_.MatrixMode(GlMatrix::Projection);
    sink_.LoadIdentity();
    sink_.MatrixMode(GlMatrix::ModelView);
    sink_.LoadIdentity();
    view_.Render(sink_, program_);
}

void BackPlotPlot::mousePressEvent(QMouseEvent* e) {
    const QPointF p = e->position();
    if (view_.MouseDown(ClassicButtons(e->button()), ClassicShift(e->modifiers()), p.x(), p.y())) {
        const long line = view_.Pick(program_, p.x(), p.y(), width(), height());
        if (line >= 0) emit Picked(line);
    }
}

void BackPlotPlot::mouseMoveEvent(QMouseEvent* e) {
    if (!view_.orbiting && !view_.panning && !view_.zooming) return;
    const QPointF p = e->position();
    view_.MouseMove(p.x(), p.y(), width(), height());
    update();
}

void BackPlotPlot::mouseReleaseEvent(QMouseEvent* e) {
    view_.MouseUp(ClassicButtons(e->button()));
    emit Released();
}

void BackPlotPlot::mouseDoubleClickEvent(QMouseEvent*) {
    view_.DoubleClick(program_);
    update();
}

namespace {
// The program, when the window can draw it.
BackPlotProgram Drawable(BackPlotProgram program) {
    // Runs while program_ is being initialised, so a program that cannot be drawn fails before the
    // plot and the list are created.
    if (std::string problem = BackPlotDrawProblem(program); !problem.empty()) Fail(err::OutOfMemory, problem);
    return program;
}
}  // namespace

BackPlotWindow::BackPlotWindow(std::string programText, const ISettingsStore& settings, QWidget* parent)
    : BackPlotWindow(ReadBackPlot(std::move(programText)), settings, parent) {}

BackPlotWindow::BackPlotWindow(BackPlotProgram program, const ISettingsStore& settings, QWidget* parent)
    : QDialog(parent), program_(Drawable(std::move(program))), colours_(ReadBackPlotColours(settings)) {
    setObjectName("frmPath");
    setWindowTitle("BackPlot");
    // The designed size is the least one: 1000 x 686 inside, 724 high with
    // the title bar, so that it fits a 1366 x 768 screen.
    setMinimumSize(1000, 686);
    resize(1000, 686);

    // The plot and the model refer to the window's own members, not to copies. A change to view_
    // made here therefore reaches the plot and needs only a repaint.
    plot_ = new BackPlotPlot(program_, view_, colours_, this);
    model_ = new BackPlotLineModel(program_, this);
    list_ = new QListView(this);
    list_->setObjectName("ListView");
    list_->setModel(model_);
    list_->setUniformItemSizes(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setFixedWidth(kListWidth);
    QFont mono("Monospace");
    mono.setStyleHint(QFont::TypeWriter);
    list_->setFont(mono);

    auto* frame = new QGroupBox("Axis Display", this);
    frame->setObjectName("fraAxisDisp");
    axisOn_ = new QRadioButton("On", frame);
    axisOn_->setObjectName("optAxisDisp0");
    axisOff_ = new QRadioButton("Off", frame);
    axisOff_->setObjectName("optAxisDisp1");
    // Set before the signal is connected, so AxisDisplayChanged does not run and view_.axesOn
    // keeps its initial value.
    axisOn_->setChecked(true);
    auto* frameLayout = new QHBoxLayout(frame);
    frameLayout->addWidget(axisOn_);
    frameLayout->addWidget(axisOff_);
    exit_ = new QPushButton("Exit", this);
    exit_->setObjectName("Command1");

    auto* side = new QVBoxLayout;
    side->addWidget(list_, 1);
    side->addWidget(frame);
    side->addWidget(exit_);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(plot_, 1);
    layout->addLayout(side);

    connect(exit_, &QPushButton::clicked, this, &QDialog::accept);
    // The two buttons exclude each other, so On toggles whichever is clicked and one connection
    // covers both.
    connect(axisOn_, &QRadioButton::toggled, this, [this] { AxisDisplayChanged(); });
    // Must follow setModel, which gives the list a new selection model.
    connect(list_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { ListChanged(); });
    connect(plot_, &BackPlotPlot::Picked, this, [this](long line) { SelectLine(line); });
    // A click gives the plot the focus; handing it back lets the arrow keys keep stepping through
    // the lines.
    connect(plot_, &BackPlotPlot::Released, this, [this] { list_->setFocus(); });

    // Fit to the view's size as laid out, top view, the first motion line
    // chosen.
    layout->activate();
    // resizeGL waits for a context, so the size is passed on here, before Fit.
    view_.Resize(plot_->width(), plot_->height());
    view_.Fit(program_);
    if (program_.LineCount() > 0) SelectLine(program_.FirstMotionLine() < 0 ? 0 : program_.FirstMotionLine());
}

BackPlotWindow::~BackPlotWindow() = default;

long BackPlotWindow::SelectedLine() const {
    const QModelIndex i = list_->currentIndex();
    return i.isValid() ? i.row() : -1;
}

void BackPlotWindow::SelectLine(long line) {
    if (line < 0 || static_cast<std::size_t>(line) >= program_.LineCount()) return;
    const QModelIndex i = model_->index(static_cast<int>(line));
    list_->setCurrentIndex(i);
    list_->scrollTo(i);
    // Called directly as well, because the list sends no change signal when the line is already
    // current, as after picking the same move twice.
    plot_->SetHighlight(line);
}

// With no current row this passes -1, which highlights nothing.
void BackPlotWindow::ListChanged() { plot_->SetHighlight(SelectedLine()); }

void BackPlotWindow::AxisDisplayChanged() {
    view_.axesOn = axisOn_->isChecked();
    plot_->update();
}

}  // namespace morv
