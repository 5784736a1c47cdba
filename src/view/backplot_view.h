#pragma once
// The back plot's view: an orthographic view of the program's move model,
// turned about the screen's vertical axis and then its horizontal one, with
// its fit, preset views, orbit, pan and zoom drags and the pick of a move
// under the mouse. Everything draws through an IGlSink, so the window only
// forwards its events here.
//
// Lists: 50 the axes, 51 the model, 52 the highlighted line's moves (drawn
// over the model, so a new highlight rebuilds only that list).
#include <cstdint>

#include "view/backplot_program.h"
#include "view/gl_sink.h"

namespace morv {

class ISettingsStore;

constexpr uint32_t kBackPlotAxesList = 50;
constexpr uint32_t kBackPlotModelList = 51;
constexpr uint32_t kBackPlotHighlightList = 52;

// The eight colours of section BackPlot.
struct BackPlotColours {
    int32_t xAxis = 140, yAxis = 35840, zAxis = 12451840;
    int32_t rapid = 255, line = 65280, arc = 16711680;
    int32_t hlCut = 16777215, hlRapid = 65535;
};
// Each key read as a whole number; a missing or unreadable one keeps its
// default.
BackPlotColours ReadBackPlotColours(const ISettingsStore& settings);

class BackPlotView {
public:
    // View state.
    double aspect = 1;   // width / height of the view
    double scale = 3;    // visible height in program units
    double centerX = 0, centerY = 0;
    double rotY = 0, rotX = 0;  // degrees
    int preset = 0;             // the preset the next double click chooses
    bool orbiting = false, panning = false, zooming = false;
    double anchorX = 0, anchorY = 0;  // whole pixels
    bool axesOn = true;

    void Resize(int width, int height);
    // Fits the view to the program: height from its extents, centre from
    // the extents widened to take in the origin, top view.
    void Fit(const BackPlotProgram& program);
    // Double click: centre as the fit does, then the next preset view (top,
    // oblique, side); the zoom stays.
    void DoubleClick(const BackPlotProgram& program);

    // buttons: 1 left, 2 right, 4 middle; shift: 1 Shift. True when the
    // press asks for a pick (right with Shift).
    bool MouseDown(int button, int shift, double x, double y);
    void MouseMove(double x, double y, int width, int height);
    void MouseUp(int button);

    // The line of the first move drawn through the pick region around the
    // pixel (x, y) (y downwards) of a view width x height: a region a
    // hundredth of the view each way, at least one pixel. -1: none.
    long Pick(const BackPlotProgram& program, double x, double y, int width, int height) const;

    void BuildAxes(IGlSink& gl, const BackPlotColours& colours) const;
    void BuildModel(IGlSink& gl, const BackPlotProgram& program, const BackPlotColours& colours) const;
    // The moves of line `line` drawn wide in the highlight colours (-1: none).
    void BuildHighlight(IGlSink& gl, const BackPlotProgram& program, long line,
                        const BackPlotColours& colours) const;
    // One frame (projection and model-view matrices start as identities).
    void Render(IGlSink& gl, const BackPlotProgram& program) const;

private:
    void Centre(const BackPlotProgram& program);
    // Half the depth the view shows either side of the screen.
    static double Depth(const BackPlotProgram& program);
};

}  // namespace morv
