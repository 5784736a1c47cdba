#pragma once
// Stand-in for the conditional chain reversal of the chain transforms;
// removed when that lands.
#include <cstdint>

namespace morv {

// Reverses WorkChain when an odd number of a, b, c are non-zero; returns 1
// when c is 0, else 0.
int16_t CondReverseChain(int16_t a, int16_t b, int16_t c);

}  // namespace morv
