// A grid over boxes, for finding which of many boxes a point lies in.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace morv::offset_detail {

// A grid over boxes: each cell lists the boxes that cover it, and a point
// meets only the boxes of its cell.
class BoxGrid {
public:
    // The grid over `boxes`, which all lie within `bounds` (least x and y,
    // greatest x and y); none (Empty) where the cells that list any would
    // list more than `crowded` boxes on the mean (MeanList).
    void Build(const std::vector<std::array<double, 4>>& boxes, const std::array<double, 4>& bounds,
               double crowded = std::numeric_limits<double>::infinity());

    bool Empty() const { return first_.empty(); }

    // How many boxes the cells that list any list, on the mean.
    double MeanList() const { return MeanList(cells_.size()); }

    // Whether `found` says true of one of the boxes listed in the cell of
    // the point (the nearest cell for a point outside the grid), given each
    // box's index in turn.
    template <class Found>
    bool Any(double x, double y, Found found) const {
        const std::size_t c = Cell(At(x, minx_, nx_), At(y, miny_, ny_));
        for (uint32_t m = first_[c]; m < first_[c + 1]; ++m)
            if (found(static_cast<std::size_t>(cells_[m]))) return true;
        return false;
    }

private:
    // About how many cells the grid lists a box in, at the most.
    static constexpr double kCellsPerBox = 36;

    // The mean of `entries` over the cells that list any.
    double MeanList(std::size_t entries) const {
        std::size_t listing = 0;
        for (std::size_t c = 0; c + 1 < first_.size(); ++c) listing += first_[c + 1] > first_[c];
        return listing == 0 ? 0 : static_cast<double>(entries) / static_cast<double>(listing);
    }
    int At(double v, double lo, int n) const { return std::clamp(static_cast<int>((v - lo) / cell_), 0, n - 1); }
    std::size_t Cell(int i, int j) const {
        return static_cast<std::size_t>(i) * static_cast<std::size_t>(ny_) + static_cast<std::size_t>(j);
    }

    std::vector<uint32_t> first_;  // where each cell's list starts in cells_
    std::vector<int> cells_;       // the boxes of every cell
    double minx_ = 0, miny_ = 0, cell_ = 1;
    int nx_ = 1, ny_ = 1;
};

}  // namespace morv::offset_detail
