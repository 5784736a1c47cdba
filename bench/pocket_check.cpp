// Pockets and offsets the outlines of the tests' generators through the
// group driver and prints every refusal but those of an outline that
// crosses itself (and, inwards, of one narrower than the tool): an offset
// that crosses itself where it cannot be trimmed is printed.
//
//   pocket_check FIRST LAST [search] [NAME]
//   pocket_check --file CHAINS [search]
//
// takes the seeds FIRST to LAST of the flat-arc, smooth, cusp, noisy and
// random outlines of 6, 12 and 30 vertices (NAME, such as "flat12-43", one
// of them, whose chain is printed first as records of
// tests/data/toolpath/peer_profiles.txt), each pocketed (stepover 40 %) and
// offset in and out with tools of 0.1 to 6; with "search" the folds are
// never cut out alone, and every offset that has any goes through the full
// search. With --file, the chains of a file of such records are taken,
// each in both directions. The stepover is 40 % unless POCKET_STEPOVER
// gives another.
//
//   pocket_check --parts FIRST LAST
//   pocket_check --bulged-parts FIRST LAST
//
// takes the seeds FIRST to LAST of parts drawn to round sizes (rectangles
// with notches and filleted corners), each pocketed with tools of 1 to 8 at
// 20, 25, 40 and 50 % and offset in and out with the same tools; it also
// prints every element of a result nearer to the outline than the tool's
// radius (at its ends and middle; a pocket's lines of later passes, which
// may be links, left out) by more than 1e-6. --bulged-parts takes such
// parts with their edges drawn as flat arcs; there the offsets beside a
// fillet of the tool's radius, which collapses to its centre, may run past
// it by the radius times the angle at which the edges meet the fillet, and
// 1e-4 is allowed. POCKET_SHIFT moves the parts that far in x and in y, as
// a drawing's sheet places its parts away from the origin. With
// POCKET_SLIVERS set, it prints for every result how many of its moves are
// shorter than 1e-4 ("SLIVERS ...: short of all").
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "core/globals.h"
#include "core/shared_state.h"
#include "core/tracer.h"
#include "toolpath/offset_engine.h"
#include "toolpath/offset_shapes.h"
#include "toolpath/peer_profiles.h"

using namespace morv;

static ElementList Make(const std::string& kind, int n, int seed) {
    std::mt19937 rng(static_cast<unsigned>(seed * 104729 + n));
    if (kind == "flat") return test::FlatArcShape(rng, n);
    if (kind == "smooth") return test::SmoothArcShape(rng, n);
    if (kind == "cusp") return test::CuspShape(rng, n);
    if (kind == "noisy") return test::RandomNoisyShape(rng, n, 3, 0.3);
    return test::RandomClosedShape(rng, n);
}

namespace {

// The stepover in percent: POCKET_STEPOVER, or 40.
Decimal Stepover() {
    const char* stepover = std::getenv("POCKET_STEPOVER");
    return Decimal(stepover != nullptr ? std::atof(stepover) : 40.0);
}

// Pockets and offsets `src` with every tool; returns the refusals printed.
int CheckChain(const std::string& name, const ElementList& src, const Decimal& step, bool search, int& cases) {
    int refused = 0;
    for (int16_t side : {csPocket, csIn, csOut})
        for (double dia : {0.1, 0.4, 1.2, 3.0, 6.0}) {
            ResetSharedState();
            Cgrp = {test::Chain(src, true)};
            OffsetEngine en({.trimFoldsAlone = !search});
            bool fp = true;
            ++cases;
            try {
                en.OffsetChosenChains(Decimal(dia), side, fp, step, false, false);
            } catch (const MorvError& e) {
                const std::string d = e.Description();
                // (An outline that crosses itself is refused as it should be;
                // an offset that crosses itself where it cannot be trimmed is a
                // refusal of the engine's own, printed.)
                if (d.rfind("A chain crosses itself near", 0) == 0) continue;
                if (side != csOut && d.find("Nothing is left") != std::string::npos) continue;
                ++refused;
                std::printf("%s side %d dia %g: %s\n", name.c_str(), side, dia, d.c_str());
                std::fflush(stdout);
            }
        }
    return refused;
}

}  // namespace

// The outline moved by `by` in x and in y.
ElementList Shifted(ElementList outline, double by) {
    for (ChainElement& e : outline)
        for (Point3* p : {&e.p1, &e.p2, &e.center}) {
            if (p == &e.center && e.isline) continue;
            p->x += by;
            p->y += by;
        }
    return outline;
}

// Pockets and offsets the parts of seeds first to last; returns the
// refusals and results too near printed.
int CheckParts(int first, int last, bool bulged, int& cases) {
    int refused = 0;
    const double allowed = bulged ? 1e-4 : 1e-6;
    const char* name = bulged ? "bulged-part" : "part";
    const char* shift = std::getenv("POCKET_SHIFT");
    const double by = shift != nullptr ? std::atof(shift) : 0.0;
    for (int seed = first; seed <= last; ++seed) {
        std::mt19937 rng(static_cast<unsigned>(seed));
        const ElementList src = Shifted(bulged ? test::BulgedPartShape(rng) : test::RoundPartShape(rng), by);
        for (int16_t side : {csPocket, csIn, csOut})
            for (double dia : {1.0, 2.0, 2.5, 3.0, 4.0, 5.0, 6.0, 8.0})
                for (double step : {20.0, 25.0, 40.0, 50.0}) {
                    if (side != csPocket && step != 20.0) continue;
                    ResetSharedState();
                    Cgrp = {test::Chain(src, true)};
                    bool fp = true;
                    ++cases;
                    try {
                        OffsetEngine().OffsetChosenChains(Decimal(dia), side, fp, Decimal(step), false, false);
                    } catch (const MorvError& e) {
                        const std::string d = e.Description();
                        if (side != csOut && d.find("Nothing is left") != std::string::npos) continue;
                        ++refused;
                        std::printf("%s-%d side %d dia %g step %g: %s\n", name, seed, side, dia, step, d.c_str());
                        continue;
                    }
                    const auto tooNear = [&](const ChainElement& e) {
                        if (side == csPocket && e.passkind == pkLater && e.isline) return false;
                        for (double t : {0.0, 0.5, 1.0})
                            if (test::ChainDistance(test::PointAt(e, t), src) < dia / 2 - allowed) return true;
                        return false;
                    };
                    if (std::getenv("POCKET_SLIVERS") != nullptr) {
                        std::size_t all = 0, few = 0;
                        for (const GroupChain& g : Cgrp)
                            for (const ChainElement& e : g.elements) {
                                if (e.skip || !e.cut) continue;
                                ++all;
                                if (test::ElementLength(e) < 1e-4) ++few;
                            }
                        std::printf("SLIVERS %s-%d side %d dia %g step %g: %zu of %zu\n", name, seed, side, dia, step,
                                    few, all);
                    }
                    for (const GroupChain& g : Cgrp)
                        if (std::any_of(g.elements.begin(), g.elements.end(), tooNear)) {
                            ++refused;
                            std::printf("%s-%d side %d dia %g step %g: too near the outline\n", name, seed, side, dia,
                                        step);
                            break;
                        }
                }
    }
    return refused;
}

int main(int argc, char** argv) {
    if (argc > 3 && (std::string(argv[1]) == "--parts" || std::string(argv[1]) == "--bulged-parts")) {
        int cases = 0;
        const int refused =
            CheckParts(std::atoi(argv[2]), std::atoi(argv[3]), std::string(argv[1]) == "--bulged-parts", cases);
        std::printf("cases %d refused %d\n", cases, refused);
        return 0;
    }
    if (argc > 2 && std::string(argv[1]) == "--file") {
        const bool search = argc > 3 && std::string(argv[3]) == "search";
        const Decimal step = Stepover();
        int cases = 0, refused = 0;
        for (const test::PeerProfile& p : test::ReadPeerProfiles(argv[2])) {
            refused += CheckChain(p.name, p.ccw, step, search, cases);
            refused += CheckChain(p.name + "-cw", test::Reversed(p.ccw), step, search, cases);
        }
        std::printf("cases %d refused %d\n", cases, refused);
        return 0;
    }
    if (argc < 3 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: pocket_check FIRST LAST [search] [NAME] | --file CHAINS [search] | "
                             "--parts FIRST LAST | --bulged-parts FIRST LAST\n");
        return 2;
    }
    const int first = std::atoi(argv[1]), last = std::atoi(argv[2]);
    const bool search = argc > 3 && std::string(argv[3]) == "search";
    const std::string only = argc > 3 && !search ? argv[3] : argc > 4 ? argv[4] : "";
    const Decimal step = Stepover();
    int cases = 0, refused = 0;
    for (const char* kind : {"flat", "smooth", "cusp", "noisy", "random"})
        for (int n : {6, 12, 30})
            for (int seed = first; seed <= last; ++seed) {
                const std::string name = std::string(kind) + std::to_string(n) + "-" + std::to_string(seed);
                if (!only.empty() && only != name) continue;
                const ElementList src = Make(kind, n, seed);
                if (!only.empty())
                    for (const ChainElement& e : src) {
                        if (e.isline) std::printf("line %.17g %.17g %.17g %.17g\n", e.p1.x, e.p1.y, e.p2.x, e.p2.y);
                        else
                            std::printf("arc %.17g %.17g %.17g %.17g %.17g %.17g %.17g\n", e.p1.x, e.p1.y, e.p2.x,
                                        e.p2.y, e.center.x, e.center.y, e.sweep);
                    }
                refused += CheckChain(name, src, step, search, cases);
            }
    std::printf("cases %d refused %d\n", cases, refused);
}
