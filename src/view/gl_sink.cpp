/*
 * Narrows coordinates to finite floats, and drops lists where ElementArrays is complete, as
 * destroying one needs its full type.
 */
#include "view/gl_sink.h"

#include <cfloat>
#include <cmath>

#include "view/element_arrays.h"

namespace morv {

float GlFloat(double v) {
    if (std::isnan(v)) return 0;
    if (v > FLT_MAX) return FLT_MAX;
    if (v < -FLT_MAX) return -FLT_MAX;
    return static_cast<float>(v);
}

void NullGlSink::NewArrays(uint32_t, std::unique_ptr<const ElementArrays>) {}

}  // namespace morv
