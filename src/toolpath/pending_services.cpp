#include "toolpath/pending_services.h"

#include <algorithm>

#include "core/globals.h"

namespace morv {

void ChainfromGroup() {
    WorkChain.clear();
    for (const GroupChain& c : Cgrp) {
        if (c.elements.empty()) continue;
        if (!WorkChain.empty() && !(WorkChain.back().p2 == c.elements.front().p1)) {
            ChainElement jump;
            jump.isline = true;
            jump.p1 = WorkChain.back().p2;
            jump.p2 = c.elements.front().p1;
            WorkChain.push_back(jump);
        }
        WorkChain.insert(WorkChain.end(), c.elements.begin(), c.elements.end());
    }
}

int16_t CondReverseChain(int16_t a, int16_t b, int16_t c) {
    if (((a != 0) + (b != 0) + (c != 0)) % 2 == 1) {
        DChain = WorkChain;
        std::reverse(WorkChain.begin(), WorkChain.end());
        for (ChainElement& e : WorkChain) {
            std::swap(e.p1, e.p2);
            e.sweep = -e.sweep;
        }
    }
    return c == 0 ? 1 : 0;
}

}  // namespace morv
