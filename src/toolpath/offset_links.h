#pragma once
// The moves that link one pass of a pocket to the next.
#include <cstddef>
#include <optional>
#include <utility>

#include "toolpath/offset_records.h"

namespace morv::offset_detail {

class NearSource;

// The link at `path[at]` runs straight from the end of the pass before it
// (`path[from]` to `path[at - 1]`, a closed loop ending where the link starts) to
// the start of the next pass. Where that line comes nearer to the outline
// than the tool's radius (`outline` measures it), the link follows the pass
// before instead, from its start to the point of it nearest to the next
// pass's start, and crosses from there: the next pass lies inside the pass
// before, every point of it at least the step from it, and the line from
// that nearest point to it stays inside the pass before, which keeps the
// radius. Where even that does not keep the radius (rounding, or a pass
// before that is not what it should be), the place is returned and `path`
// is unchanged; else nothing.
std::optional<std::pair<double, double>> KeepLinkFromOutline(ProfileList& path, std::size_t from, std::size_t at,
                                                             const NearSource& outline);

}  // namespace morv::offset_detail
