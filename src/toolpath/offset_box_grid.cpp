// A grid over boxes: each cell lists the boxes that cover it.
#include "toolpath/offset_box_grid.h"

namespace morv::offset_detail {

void BoxGrid::Build(const std::vector<std::array<double, 4>>& boxes, const std::array<double, 4>& bounds,
                    double crowded) {
    const double minx = bounds[0], miny = bounds[1], maxx = bounds[2], maxy = bounds[3];
    minx_ = minx, miny_ = miny;
    const int side = std::clamp(static_cast<int>(std::sqrt(static_cast<double>(boxes.size()))), 1, 256);
    cell_ = std::max({(maxx - minx) / side, (maxy - miny) / side, 1e-9});
    // Where the boxes are large beside the cells, each covers many:
    // the cells grow until the lists hold a few entries per box (else
    // their memory grows as the square of the boxes).
    const auto entries = [&] {
        double sum = 0;
        for (const auto& b : boxes)
            sum += (std::floor((b[2] - b[0]) / cell_) + 2) * (std::floor((b[3] - b[1]) / cell_) + 2);
        return sum;
    };
    while (entries() > kCellsPerBox * static_cast<double>(boxes.size())) cell_ *= 2;
    nx_ = static_cast<int>((maxx - minx) / cell_) + 1, ny_ = static_cast<int>((maxy - miny) / cell_) + 1;
    // The cells' lists one after the other: cell c's from first_[c] to
    // first_[c + 1].
    first_.assign(static_cast<std::size_t>(nx_) * static_cast<std::size_t>(ny_) + 1, 0);
    auto eachCell = [&](std::size_t k, auto visit) {
        for (int i = At(boxes[k][0], minx_, nx_); i <= At(boxes[k][2], minx_, nx_); ++i)
            for (int j = At(boxes[k][1], miny_, ny_); j <= At(boxes[k][3], miny_, ny_); ++j) visit(Cell(i, j));
    };
    for (std::size_t k = 0; k < boxes.size(); ++k) eachCell(k, [&](std::size_t c) { ++first_[c + 1]; });
    for (std::size_t c = 1; c < first_.size(); ++c) first_[c] += first_[c - 1];
    if (MeanList(first_.back()) > crowded) {
        *this = {};
        return;
    }
    cells_.resize(first_.back());
    std::vector<uint32_t> fill(first_.begin(), first_.end() - 1);
    for (std::size_t k = 0; k < boxes.size(); ++k)
        eachCell(k, [&](std::size_t c) { cells_[fill[c]++] = static_cast<int>(k); });
}

}  // namespace morv::offset_detail
