// morv-probe backplot FILE|- [--absolute-ij]: reads a G-code program as the
// back plot does and prints its line count, first motion line (1-based, 0
// when none), whether it turns an A axis, the extents of the drawn model,
// the words it skipped and every move: line (1-based), kind ("rapid",
// "feed", "cw", "ccw"), start and end (x, y, z, a) and, for arcs, centre
// and sweep (degrees, clockwise positive). --absolute-ij reads arc centres
// as absolute until the program says G90.1 or G91.1.
#include <iostream>
#include <nlohmann/json.hpp>

#include "probe.h"
#include "view/backplot_program.h"

namespace morv::probe {

namespace {

constexpr const char* kUsage = "usage: morv-probe backplot FILE|- [--absolute-ij]\n";

nlohmann::json PosJson(const AxisPos& p) { return {p.x, p.y, p.z, p.a}; }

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
    nlohmann::json out;
    out["lines"] = p.LineCount();
    out["firstMotionLine"] = p.FirstMotionLine() + 1;
    out["hasA"] = p.HasA();
    const PlotExtents& e = p.Extents();
    out["extents"] = e.empty ? nlohmann::json(nullptr)
                             : nlohmann::json{{"minX", e.minX}, {"maxX", e.maxX}, {"minY", e.minY}, {"maxY", e.maxY}};
    nlohmann::json skipped = nlohmann::json::array();
    for (const SkippedWord& w : p.Skipped()) skipped.push_back({{"line", w.line + 1}, {"word", w.word}});
    out["skipped"] = skipped;
    out["skippedCount"] = p.SkippedCount();
    nlohmann::json moves = nlohmann::json::array();
    for (std::size_t i = 0; i < p.Moves().size(); ++i) {
        const PlotMove& m = p.Moves()[i];
        nlohmann::json j{{"line", m.line + 1}, {"kind", KindName(m.kind)}, {"start", PosJson(p.Start(i))},
                         {"end", PosJson(m.end)}};
        if (m.kind >= mkArcCW) {
            const PlotArc& a = p.ArcOf(m);
            j["centre"] = {a.cx, a.cy};
            j["sweep"] = a.sweep;
        }
        moves.push_back(std::move(j));
    }
    out["moves"] = std::move(moves);
    std::cout << out.dump() << "\n";
    return 0;
}

const Command reg("backplot", "backplot FILE|- [--absolute-ij]", RunBackPlot);

}  // namespace

}  // namespace morv::probe
