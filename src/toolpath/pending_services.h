#pragma once
// Stand-ins for two chain services that the group model and the chain
// transforms provide; removed when those land.
#include <cstdint>

namespace morv {

// WorkChain from Cgrp: the chains' elements in order, a jump between chains
// that do not meet.
void ChainfromGroup();
// Reverses WorkChain when an odd number of a, b, c are non-zero; returns 1
// when c is 0, else 0.
int16_t CondReverseChain(int16_t a, int16_t b, int16_t c);

}  // namespace morv
