// The drawing editor on a large job: a 50 x 50 nest of a part of 200
// elements, then one move. Reports the time of the pair, the process's peak
// resident memory, and how many elements the undo stack holds after the
// move: the move's snapshot shares nothing it need not, and the nest's
// snapshot is the single part. And text of 10,000 to 80,000 characters
// placed in the default font (DejaVu Sans, 12 points): about 67 elements a
// character, so 80,000 would make 5,400,000, beyond the drawing's bound of
// 5,000,000 (80,000 ran out of memory before): refused before anything is
// placed, at once. And Offset (out) on nests of 100 to 1,024 such parts:
// the progress steps the strip shows (a step a part now; none before).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <memory>
#include <set>

#include "core/editing_choices.h"
#include "core/globals.h"
#include "core/tracer.h"
#include "dxf/truetype_text.h"
#include "groups/groups.h"
#include "mainwin/drawing_editor.h"
#include "toolpath/offset_engine.h"
#include "mainwin/recording_drawing_window.h"
#include "test_chains.h"
#include "view/view_state.h"

using namespace morv;

namespace {

// A closed part of 200 elements in (0,0)-(20,10): lines along the bottom,
// one half arc up the right side, lines back along the top, an arc down.
Group Part() {
    ElementList e;
    const int n = 99;
    const double step = 20.0 / n;
    for (int i = 0; i < n; ++i) e.push_back(test::Line(i * step, 0, (i + 1) * step, 0));
    e.push_back(test::Arc(20, 0, 20, 10, 20, 5, -180));
    for (int i = n; i > 0; --i) e.push_back(test::Line(i * step, 10, (i - 1) * step, 10));
    e.push_back(test::Arc(0, 10, 0, 0, 0, 5, -180));
    return {test::Chain(std::move(e), true)};
}

double PeakMegabytes() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

std::size_t UndoElements() {
    std::set<const GroupChain*> seen;
    std::size_t n = 0;
    for (int i = 0; i < UndoStack.Count(); ++i)
        for (const auto& c : UndoStack.Entry(i).snapshot)
            if (seen.insert(c.get()).second) n += c->elements.size();
    return n;
}

void BM_NestThenMove(benchmark::State& state) {
    RecordingDrawingEditorWindow window;
    ViewState view;
    EditingChoices choices;
    DrawingEditor ed(nullptr, window, view, choices);
    std::size_t undoElements = 0, groupElements = 0;
    for (auto _ : state) {
        state.PauseTiming();
        UndoStack.Clear();
        ShapeSlots[0].source = ssCAD;
        ShapeSlots[0].active = true;
        Cgrp = Part();
        GroupRoller(choices.slot, dmNone);
        ed.nestRows = ed.nestCols = "50";
        state.ResumeTiming();
        ed.Nest();
        ed.moveIncText = "1";
        ed.Move(3);
        state.PauseTiming();
        undoElements = UndoElements();
        groupElements = 0;
        for (const GroupChain& c : Cgrp) groupElements += c.elements.size();
        state.ResumeTiming();
    }
    state.counters["group_elements"] = static_cast<double>(groupElements);
    state.counters["undo_elements"] = static_cast<double>(undoElements);
    state.counters["peak_MB"] = PeakMegabytes();
}
BENCHMARK(BM_NestThenMove)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

namespace {

void BM_PlaceText(benchmark::State& state) {
    FontDesc font;
    font.pointSize = 12;
    std::unique_ptr<IGlyphSource> glyphs;
    try {
        glyphs = OpenFont(font);
    } catch (const MorvError&) {
        return state.SkipWithError("no font");
    }
    std::string text;
    const char* pangram = "The quick brown fox jumps over the lazy dog. ";
    while (text.size() < static_cast<std::size_t>(state.range(0))) text += pangram;
    text.resize(static_cast<std::size_t>(state.range(0)));
    bool placed = false;
    std::size_t elements = 0;
    for (auto _ : state) {
        state.PauseTiming();
        UndoStack.Clear();
        Cgrp.clear();
        ShapeSlots[0].source = ssCAD;
        ShapeSlots[0].active = true;
        state.ResumeTiming();
        try {
            PlaceText(text, "0", "0", *glyphs, true, false, 0, dmNone);
            placed = true;
        } catch (const MorvError&) {
            placed = false;
        }
        state.PauseTiming();
        elements = 0;
        for (const GroupChain& c : Cgrp) elements += c.elements.size();
        Cgrp.clear();
        state.ResumeTiming();
    }
    state.counters["placed"] = placed ? 1 : 0;
    state.counters["elements"] = static_cast<double>(elements);
    state.counters["peak_MB"] = PeakMegabytes();
}
BENCHMARK(BM_PlaceText)->Arg(10000)->Arg(40000)->Arg(80000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

namespace {

void BM_NestOffset(benchmark::State& state) {
    struct Steps : IOffsetProgress {
        int steps = 0;
        void ShowProgress() override {}
        void SetProgress(int32_t, int32_t) override { ++steps; }
        void HideProgress() override {}
    } strip;
    RecordingDrawingEditorWindow window;
    ViewState view;
    EditingChoices choices;
    DrawingEditor ed(nullptr, window, view, choices);
    ed.offsetProgress = &strip;
    for (auto _ : state) {
        state.PauseTiming();
        strip.steps = 0;
        UndoStack.Clear();
        ShapeSlots[0].source = ssCAD;
        ShapeSlots[0].active = true;
        Cgrp = Part();
        GroupRoller(choices.slot, dmNone);
        ed.nestRows = ed.nestCols = std::to_string(state.range(0));
        ed.Nest();
        ed.offsetDiaText = "0.25";
        ed.offsetSide = csOut;
        state.ResumeTiming();
        ed.ApplyOffset(false);
    }
    state.counters["parts"] = static_cast<double>(state.range(0) * state.range(0));
    state.counters["progress_steps"] = strip.steps;
}
BENCHMARK(BM_NestOffset)->Arg(10)->Arg(20)->Arg(32)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
