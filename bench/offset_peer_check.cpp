// Offsets chains with the engine and, where its headers were found, with the
// double-precision offsetting peer, and prints both answers side by side:
//
//   offset_peer_check FILE [out|in DISTANCE]...
//
// FILE holds chains in the records of tests/data/toolpath/peer_profiles.txt
// ("profile NAME ...", "line ...", "arc ...", "end"). Each chain is offset
// through the group driver at every side and distance given (by default out
// and in at 1). One line per offset: the program's loops (count, then each
// signed area and perimeter) or its message, what the double-precision
// checks of the tests find wrong with them, and the peer's loops.
//
// In place of FILE, "--random KIND VERTICES FIRST LAST" takes the shapes of a
// generator of the tests (flat, smooth, cusp, wave or noisy) of the seeds FIRST to
// LAST.
//
//   offset_peer_check --tsv FILE [out|in DISTANCE]...
//
// prints the peer's answers as rows of tests/data/toolpath/peer_results.tsv
// (the profile, "as-is" for its orientation, the distance, the side, the
// loop count, the areas and the perimeters).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/globals.h"
#include "core/tracer.h"
#include "toolpath/offset_checks.h"
#include "toolpath/offset_engine.h"
#include "toolpath/offset_shapes.h"
#include "toolpath/peer_profiles.h"

#ifdef MORV_OFFSET_PEER
#include "cavc/polylineoffset.hpp"
#endif

using namespace morv;

namespace {

struct Loops {
    std::string failure;
    std::vector<double> areas, perimeters;
    double worst = 0;  // the largest departure from the distance
    double ms = 0;     // how long the offset took
};

// The largest departure of the loops from the distance, on 9 points of
// every element (of about 500 elements spread over the loops).
double WorstDeparture(const std::vector<ElementList>& loops, const ElementList& source, double distance) {
    std::size_t total = 0;
    for (const ElementList& l : loops) total += l.size();
    const std::size_t stride = std::max<std::size_t>(1, total / 500);
    double worst = 0;
    std::size_t index = 0;
    for (const ElementList& l : loops)
        for (const ChainElement& e : l) {
            if (index++ % stride != 0) continue;
            for (int k = 0; k <= 8; ++k)
                worst = std::max(worst, std::fabs(test::ChainDistance(test::PointAt(e, k / 8.0), source) - distance));
        }
    return worst;
}

std::string Numbers(const std::vector<double>& v) {
    std::string s;
    char buf[64];
    for (double x : v) {
        std::snprintf(buf, sizeof buf, "%s%.15g", s.empty() ? "" : ",", x);
        s += buf;
    }
    return s;
}

Loops ProgramLoops(const ElementList& source, double distance, bool outward, std::string& fault) {
    Cgrp = {test::Chain(source, true)};
    OffsetEngine en;
    bool firstPass = true;
    Loops r;
    const auto t0 = std::chrono::steady_clock::now();
    std::vector<ElementList> loops;
    try {
        if (const char* nothing = en.OffsetGroup(Decimal(2 * distance), outward ? csOut : csIn, firstPass, 50, false,
                                                 false)) {
            r.failure = nothing;
        } else {
            for (const GroupChain& c : Cgrp) loops.push_back(c.elements);
        }
    } catch (const MorvError& e) {
        r.failure = e.Description();
    }
    r.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    for (const ElementList& l : loops) {
        r.areas.push_back(test::LoopArea(l));
        r.perimeters.push_back(test::Perimeter(l));
    }
    fault = test::OffsetFault(source, loops, distance, outward);
    r.worst = WorstDeparture(loops, source, distance);
    Cgrp.clear();
    return r;
}

#ifdef MORV_OFFSET_PEER
// The peer offsets to the left of a polyline's direction for a positive
// distance: inwards for a counter-clockwise one.
Loops PeerLoops(const ElementList& source, double distance, bool outward) {
    cavc::Polyline<double> p;
    p.isClosed() = true;
    for (const ChainElement& e : source)
        p.addVertex(e.p1.x, e.p1.y, e.isline ? 0.0 : std::tan(-e.sweep * test::kTestPi / 180 / 4));
    const bool ccw = test::LoopArea(source) > 0;
    const double delta = (ccw == outward ? -1 : 1) * distance;
    Loops r;
    std::vector<ElementList> loops;
    for (const auto& loop : cavc::parallelOffset(p, delta)) {
        r.areas.push_back(cavc::getArea(loop));
        r.perimeters.push_back(cavc::getPathLength(loop));
        ElementList& l = loops.emplace_back();
        for (std::size_t k = 0; k < loop.size(); ++k) {
            const auto& v = loop[k];
            const auto& w = loop[(k + 1) % loop.size()];
            if (v.bulgeIsZero()) {
                l.push_back(test::Line(v.x(), v.y(), w.x(), w.y()));
                continue;
            }
            const auto arc = cavc::arcRadiusAndCenter(v, w);
            l.push_back(test::Arc(v.x(), v.y(), w.x(), w.y(), arc.center.x(), arc.center.y(),
                                  -4 * std::atan(v.bulge()) * 180 / test::kTestPi));
        }
    }
    r.worst = WorstDeparture(loops, source, distance);
    return r;
}
#endif

}  // namespace

int main(int argc, char** argv) {
    int at = 1;
    const bool tsv = argc > 1 && std::strcmp(argv[1], "--tsv") == 0;
    if (tsv) ++at;
    if (at >= argc) {
        std::fprintf(stderr, "usage: offset_peer_check [--tsv] FILE [out|in DISTANCE]...\n");
        return 2;
    }
    std::vector<test::PeerProfile> chains;
    if (std::strcmp(argv[at], "--random") == 0 && at + 4 < argc) {
        // --random KIND VERTICES FIRST LAST: the shapes of the seeds FIRST to
        // LAST of a generator of the tests (flat, cusp, wave, noisy).
        const std::string kind = argv[at + 1];
        const int n = std::atoi(argv[at + 2]);
        for (int seed = std::atoi(argv[at + 3]); seed <= std::atoi(argv[at + 4]); ++seed) {
            std::mt19937 rng(static_cast<unsigned>(seed));
            test::PeerProfile p;
            p.name = kind + std::to_string(n) + "-" + std::to_string(seed);
            p.ccw = kind == "flat"     ? test::FlatArcShape(rng, n)
                    : kind == "smooth" ? test::SmoothArcShape(rng, n)
                    : kind == "cusp"  ? test::CuspShape(rng, n)
                    : kind == "noisy" ? test::RandomNoisyShape(rng, n, 8, 0.33)
                                      : test::RandomClosedShape(rng, n);
            chains.push_back(p);
        }
        at += 5;
    } else {
        chains = test::ReadPeerProfiles(argv[at++]);
    }
    std::vector<std::pair<bool, double>> cases;
    for (; at + 1 < argc; at += 2) cases.emplace_back(std::strcmp(argv[at], "out") == 0, std::atof(argv[at + 1]));
    if (cases.empty()) cases = {{true, 1}, {false, 1}};
    ErrH.SetDisplayMsgOnError(false);
    for (const test::PeerProfile& c : chains) {
        for (const auto& [outward, d] : cases) {
            const char* side = outward ? "out" : "in";
#ifdef MORV_OFFSET_PEER
            const Loops peer = PeerLoops(c.ccw, d, outward);
            if (tsv) {
                std::printf("%s\tas-is\t%.15g\t%s\t%zu\t%s\t%s\n", c.name.c_str(), d, side, peer.areas.size(),
                            Numbers(peer.areas).c_str(), Numbers(peer.perimeters).c_str());
                continue;
            }
#else
            if (tsv) {
                std::fprintf(stderr, "the peer's headers were not found when this was built\n");
                return 2;
            }
#endif
            std::string fault;
            const Loops program = ProgramLoops(c.ccw, d, outward, fault);
            std::printf("%s %s %g (%.1f ms): ", c.name.c_str(), side, d, program.ms);
            if (!program.failure.empty()) std::printf("FAILED \"%s\"", program.failure.c_str());
            else std::printf("%zu [%s] [%s]", program.areas.size(), Numbers(program.areas).c_str(),
                             Numbers(program.perimeters).c_str());
            if (!fault.empty()) std::printf(" FAULT %s", fault.c_str());
            if (program.worst > 1e-9) std::printf(" off by %.2g", program.worst);
#ifdef MORV_OFFSET_PEER
            std::printf(" | peer %zu [%s] [%s]", peer.areas.size(), Numbers(peer.areas).c_str(),
                        Numbers(peer.perimeters).c_str());
            if (peer.worst > 1e-9) std::printf(" off by %.2g", peer.worst);
#endif
            std::printf("\n");
        }
    }
    return 0;
}
