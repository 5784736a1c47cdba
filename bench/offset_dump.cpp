// Writes one line per offset case: the case and a hash of every element of
// the resulting group (flags and the exact doubles of its points and sweep),
// or of the failure's text. The cases are the peer's profiles (both turning
// senses, in and out, every distance) and random closed shapes of 50 to
// 1,000 vertices. Comparing two runs shows whether a change of the engine
// changed any result:
//
//   offset_dump > new.txt && diff bench/offset_dump_reference.txt new.txt
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <utility>

#include "core/tracer.h"
#include "toolpath/offset_engine.h"
#include "toolpath/offset_shapes.h"
#include "toolpath/peer_profiles.h"

using namespace morv;

namespace {

struct Hash {
    uint64_t h = 1469598103934665603ull;
    void Add(const void* p, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (std::size_t k = 0; k < n; ++k) h = (h ^ b[k]) * 1099511628211ull;
    }
    void Add(double v) { Add(&v, sizeof v); }
    void Add(int v) { Add(&v, sizeof v); }
};

void DumpCase(const std::string& label, const ElementList& source, double distance, CompSideCode side) {
    Group chains = {test::Chain(source, true)};
    OffsetEngine en;
    Hash h;
    int elements = 0;
    try {
        OffsetOutcome out = en.Offset(chains, {Decimal(2 * distance), side, Decimal(50)});
        if (out.nothingLeft != nullptr) {
            h.Add(out.nothingLeft, std::strlen(out.nothingLeft));
        } else {
            chains = std::move(out.chains);
            for (const GroupChain& c : chains) {
                h.Add(-1);
                for (const ChainElement& e : c.elements) {
                    h.Add(int(e.skip) | int(e.cut) << 1 | int(e.isline) << 2 | int(e.compsw) << 3);
                    for (double v : {e.p1.x, e.p1.y, e.p2.x, e.p2.y, e.center.x, e.center.y, e.sweep}) h.Add(v);
                    ++elements;
                }
            }
        }
    } catch (const MorvError& e) {
        h.Add(e.Description().data(), e.Description().size());
    }
    std::printf("%s %zu %d %016" PRIx64 "\n", label.c_str(), chains.size(), elements, h.h);
}

}  // namespace

int main() {
    for (const test::PeerProfile& p : test::ReadPeerProfiles()) {
        for (bool cw : {false, true}) {
            const ElementList source = cw ? test::Reversed(p.ccw) : p.ccw;
            for (int i = 1; i <= p.offsetCount; ++i)
                for (CompSideCode side : {csOut, csIn})
                    DumpCase(p.name + (cw ? " cw " : " ccw ") + std::to_string(i) + (side == csOut ? " out" : " in"),
                             source, i * p.offsetDelta, side);
        }
    }
    std::mt19937 rng(77);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int k = 0; k < 40; ++k) {
        const int n = static_cast<int>(50 * std::pow(20.0, unit(rng)));
        const ElementList source = test::RandomClosedShape(rng, n);
        for (double d : {0.7, 4.0})
            for (CompSideCode side : {csOut, csIn})
                DumpCase("random " + std::to_string(k) + " " + std::to_string(d) + (side == csOut ? " out" : " in"),
                         source, d, side);
    }
    return 0;
}
