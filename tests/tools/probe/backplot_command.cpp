// morv-probe backplot FILE|- [--absolute-ij]: reads a G-code program as the
// back plot does and prints its line count, first motion line (1-based, 0
// when none), whether it turns an A axis, the extents of the drawn model,
// the words it skipped and every move: line (1-based), kind ("rapid",
// "feed", "cw", "ccw"), start and end (x, y, z, a) and, for arcs, centre
// and sweep (degrees, clockwise positive). --absolute-ij reads arc centres
// as absolute until the program says G90.1 or G91.1.
#include <iostream>

#include "json_writer.h"
#include "probe.h"
#include "view/backplot_program.h"

namespace morv::probe {

namespace {

constexpr const char* kUsage = "usage: morv-probe backplot FILE|- [--absolute-ij]\n";

void WritePos(JsonWriter& j, const AxisPos& p) {
    j.BeginArray().Double(p.x).Double(p.y).Double(p.z).Double(p.a).EndArray();
}

const char* KindName(MoveKind k) {
    switch (k) {
        case mkRapid: return "rapid";
        case mkFeed: return "feed";
        case mkArcCW: return "cw";
        case mkArcCCW: return "ccw";
    }
    return "?";
}

int RunBackPlot(const Args& args) {
    std::string path;
    BackPlotOptions options;
    for (const std::string& a : args) {
        if (a == "--absolute-ij") {
            options.absoluteArcCentres = true;
        } else if (path.empty()) {
            path = a;
        } else {
            std::cerr << kUsage;
            return 2;
        }
    }
    if (path.empty()) {
        std::cerr << kUsage;
        return 2;
    }
    const BackPlotProgram p = ReadBackPlot(ReadInput(path), options);
    JsonWriter j(stdout, 0);
    j.BeginObject();
    j.Key("lines").Int(static_cast<std::int64_t>(p.LineCount()));
    j.Key("firstMotionLine").Int(p.FirstMotionLine() + 1);
    j.Key("hasA").Bool(p.HasA());
    const PlotExtents& e = p.Extents();
    j.Key("extents");
    if (e.empty) {
        j.Null();
    } else {
        j.BeginObject();
        j.Key("minX").Double(e.minX).Key("maxX").Double(e.maxX).Key("minY").Double(e.minY).Key("maxY").Double(e.maxY);
        j.EndObject();
    }
    j.Key("skipped").BeginArray();
    for (const SkippedWord& w : p.Skipped())
        j.BeginObject().Key("line").Int(w.line + 1).Key("word").String(w.word).EndObject();
    j.EndArray();
    j.Key("skippedCount").Int(static_cast<std::int64_t>(p.SkippedCount()));
    j.Key("moves").BeginArray();
    for (std::size_t i = 0; i < p.Moves().size(); ++i) {
        const PlotMove& m = p.Moves()[i];
        j.BeginObject();
        j.Key("line").Int(m.line + 1).Key("kind").String(KindName(m.kind));
        j.Key("start");
        WritePos(j, p.Start(i));
        j.Key("end");
        WritePos(j, m.end);
        if (m.kind >= mkArcCW) {
            const PlotArc& a = p.ArcOf(m);
            j.Key("centre").BeginArray().Double(a.cx).Double(a.cy).EndArray();
            j.Key("sweep").Double(a.sweep);
        }
        j.EndObject();
    }
    j.EndArray();
    j.EndObject();
    return 0;
}

const Command reg("backplot", "backplot FILE|- [--absolute-ij]", RunBackPlot);

}  // namespace

}  // namespace morv::probe
