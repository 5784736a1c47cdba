#pragma once
// The benchmark profiles of the double-precision offsetting peer, as chains
// (tests/data/toolpath/peer_profiles.txt, written by peer_profiles.py), the
// peer's results on them (peer_results.tsv) and the measures both are
// compared by.
#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/records.h"
#include "toolpath/offset_shapes.h"

namespace morv::test {

struct PeerProfile {
    std::string name;
    int offsetCount = 0;
    double offsetDelta = 0;
    ElementList ccw;  // as the peer lists it; the clockwise case is Reversed(ccw)
};

// One row of the peer's results: a profile, its orientation ("ccw" or "cw"),
// the distance and the side ("in" or "out"), and each loop's signed area
// (counter-clockwise positive) and perimeter.
struct PeerResult {
    std::string profile, orientation, side;
    double distance = 0;
    std::size_t loops = 0;
    std::vector<double> areas, perimeters;
};

inline std::string PeerDataPath(const std::string& file) { return std::string(MORV_TEST_DATA) + "/toolpath/" + file; }

// The chains of a file of such records (by default the peer's profiles).
inline std::vector<PeerProfile> ReadPeerProfiles(const std::string& path = PeerDataPath("peer_profiles.txt")) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::vector<PeerProfile> profiles;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        std::string kind;
        s >> kind;
        if (kind == "profile") {
            profiles.emplace_back();
            s >> profiles.back().name >> profiles.back().offsetCount >> profiles.back().offsetDelta;
        } else if (kind == "line") {
            double x1, y1, x2, y2;
            s >> x1 >> y1 >> x2 >> y2;
            profiles.back().ccw.push_back(Line(x1, y1, x2, y2));
        } else if (kind == "arc") {
            double x1, y1, x2, y2, cx, cy, sweep;
            s >> x1 >> y1 >> x2 >> y2 >> cx >> cy >> sweep;
            profiles.back().ccw.push_back(Arc(x1, y1, x2, y2, cx, cy, sweep));
        }
    }
    return profiles;
}

inline std::vector<double> SplitNumbers(const std::string& field) {
    std::vector<double> v;
    std::istringstream s(field);
    std::string item;
    while (std::getline(s, item, ',')) v.push_back(std::stod(item));
    return v;
}

// The rows of a file of the peer's results (by default those on its
// profiles).
inline std::vector<PeerResult> ReadPeerResults(const std::string& path = PeerDataPath("peer_results.tsv")) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::vector<PeerResult> results;
    std::string line;
    std::getline(in, line);  // the heading
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::istringstream s(line);
        std::string item;
        while (std::getline(s, item, '\t')) f.push_back(item);
        f.resize(7);
        PeerResult r;
        r.profile = f[0];
        r.orientation = f[1];
        r.distance = std::stod(f[2]);
        r.side = f[3];
        r.loops = std::stoul(f[4]);
        r.areas = SplitNumbers(f[5]);
        r.perimeters = SplitNumbers(f[6]);
        results.push_back(r);
    }
    return results;
}

// The chain run backwards.
inline ElementList Reversed(const ElementList& chain) {
    ElementList r;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        ChainElement e = *it;
        std::swap(e.p1, e.p2);
        e.sweep = -e.sweep;
        r.push_back(e);
    }
    return r;
}

inline double ElementLength(const ChainElement& e) {
    if (e.isline) return std::hypot(e.p2.x - e.p1.x, e.p2.y - e.p1.y);
    return Radius(e) * std::fabs(e.sweep) * kTestPi / 180;
}

inline double Perimeter(const ElementList& loop) {
    double s = 0;
    for (const ChainElement& e : loop) s += ElementLength(e);
    return s;
}

// The signed area of a closed chain, counter-clockwise positive: the
// polygon of its ends plus the segment between every arc and its chord.
inline double LoopArea(const ElementList& loop) {
    double s = 0;
    for (const ChainElement& e : loop) {
        s += e.p1.x * e.p2.y - e.p2.x * e.p1.y;
        if (!e.isline) {
            const double r = Radius(e), phi = std::fabs(e.sweep) * kTestPi / 180;
            const double segment = r * r * (phi - std::sin(phi));
            s += e.sweep < 0 ? segment : -segment;  // a counter-clockwise arc bulges to the right of its chord
        }
    }
    return s / 2;
}

}  // namespace morv::test
