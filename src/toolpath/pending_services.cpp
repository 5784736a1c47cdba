/*
 * Runs the global WorkChain backwards on an odd flag count, first keeping its forward order in
 * DChain.
 */
#include "toolpath/pending_services.h"

#include <algorithm>

#include "core/globals.h"

namespace morv {

int16_t CondReverseChain(int16_t a, int16_t b, int16_t c) {
    if (((a != 0) + (b != 0) + (c != 0)) % 2 == 1) {
        DChain = WorkChain;
        std::reverse(WorkChain.begin(), WorkChain.end());
        for (ChainElement& e : WorkChain) {
            std::swap(e.p1, e.p2);
            // With its ends swapped, an arc must turn the other way: 90 becomes -90.
            e.sweep = -e.sweep;
        }
    }
    return c == 0 ? 1 : 0;
}

}  // namespace morv
