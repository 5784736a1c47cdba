#pragma once
// Elements by the cells of a square grid their boxes touch, so that a
// question about a place looks only at the elements near it.
#include <cmath>
#include <unordered_map>
#include <vector>

#include "core/records.h"

namespace morv {

class ElementIndex {
public:
    explicit ElementIndex(double cell) : cell_(cell) {}

    // Lists the element (which must outlive the index) in every cell its box
    // touches. An element far larger than a cell (a wide arc's circle) is
    // looked at by every query.
    void Add(const ChainElement& e, double x0, double y0, double x1, double y1) {
        if ((x1 - x0) / cell_ > 64 || (y1 - y0) / cell_ > 64) {
            everywhere_.push_back(&e);
            return;
        }
        for (long long ix = Cell(x0); ix <= Cell(x1); ++ix)
            for (long long iy = Cell(y0); iy <= Cell(y1); ++iy) cells_[Key(ix, iy)].push_back(&e);
    }

    // Calls f with every element whose cells meet the box, until f says
    // stop; returns whether it did.
    template <class F>
    bool Any(double x0, double y0, double x1, double y1, F f) const {
        for (const ChainElement* e : everywhere_)
            if (f(*e)) return true;
        for (long long ix = Cell(x0); ix <= Cell(x1); ++ix) {
            for (long long iy = Cell(y0); iy <= Cell(y1); ++iy) {
                const auto it = cells_.find(Key(ix, iy));
                if (it == cells_.end()) continue;
                for (const ChainElement* e : it->second)
                    if (f(*e)) return true;
            }
        }
        return false;
    }

private:
    long long Cell(double v) const { return static_cast<long long>(std::floor(v / cell_)); }
    static long long Key(long long ix, long long iy) { return ix * 1000003LL + iy; }

    double cell_;
    std::unordered_map<long long, std::vector<const ChainElement*>> cells_;
    std::vector<const ChainElement*> everywhere_;
};

}  // namespace morv
