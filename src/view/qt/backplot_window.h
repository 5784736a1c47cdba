#pragma once
// The back-plot window ("BackPlot"): the program's moves in a 3D view beside
// the list of its lines, linked both ways: choosing a line highlights its
// moves, picking a move (right button with Shift) selects its line. The
// view orbits (left drag), pans (right drag) and zooms (left drag with
// Shift); a double click centres it and turns it to the next preset view.
// The list is a view over the program's lines (no item per line), so long
// programs open at once. The window draws with its own OpenGL context and
// repaints when something changed.
#include <QAbstractListModel>
#include <QDialog>
#include <QOpenGLWidget>
#include <string>

#include "view/backplot_program.h"
#include "view/backplot_view.h"
#include "view/qt/gl_api_sink.h"

class QListView;
class QRadioButton;
class QPushButton;

namespace morv {

class ISettingsStore;

// The program's lines as a list model: one row a line, read from the
// program's text when shown.
class BackPlotLineModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit BackPlotLineModel(const BackPlotProgram& program, QObject* parent = nullptr)
        : QAbstractListModel(parent), program_(program) {}
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    const BackPlotProgram& program_;
};

// The window's OpenGL view of the model.
class BackPlotPlot : public QOpenGLWidget {
    Q_OBJECT
public:
    BackPlotPlot(const BackPlotProgram& program, BackPlotView& view, const BackPlotColours& colours,
                 QWidget* parent = nullptr);
    // Highlights the moves of a line (-1: none) and repaints.
    void SetHighlight(long line);
    long Highlight() const { return highlight_; }
    // Frames drawn so far.
    int FrameCount() const { return frames_; }

signals:
    // A pick found the move of this line.
    void Picked(long line);
    // A mouse button was released over the view.
    void Released();

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    const BackPlotProgram& program_;
    BackPlotView& view_;
    const BackPlotColours& colours_;
    GlApiSink sink_;
    long highlight_ = -1;
    int frames_ = 0;
};

class BackPlotWindow : public QDialog {
    Q_OBJECT
public:
    // Reads the program text (the generated program or any G-code file)
    // and the colours of section BackPlot. A program beyond the back plot's
    // bounds fails (MorvError) before the window takes its memory; callers
    // that want to say so in a message read it first (ReadBackPlot,
    // BackPlotDrawProblem) and pass the program.
    BackPlotWindow(std::string programText, const ISettingsStore& settings, QWidget* parent = nullptr);
    BackPlotWindow(BackPlotProgram program, const ISettingsStore& settings, QWidget* parent = nullptr);
    ~BackPlotWindow() override;

    const BackPlotProgram& Program() const { return program_; }
    BackPlotView& View() { return view_; }
    BackPlotPlot* Plot() const { return plot_; }
    QListView* List() const { return list_; }
    // The line selected in the list, -1 when none.
    long SelectedLine() const;
    // Selects a line in the list, scrolls to it and highlights its moves.
    void SelectLine(long line);

private:
    void ListChanged();
    void AxisDisplayChanged();

    BackPlotProgram program_;
    BackPlotView view_;
    BackPlotColours colours_;
    BackPlotLineModel* model_ = nullptr;
    BackPlotPlot* plot_ = nullptr;
    QListView* list_ = nullptr;
    QRadioButton* axisOn_ = nullptr;
    QRadioButton* axisOff_ = nullptr;
    QPushButton* exit_ = nullptr;
};

}  // namespace morv
