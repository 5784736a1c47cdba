#pragma once
// Finishing a flat chain built by the shape language or the drawing commands:
// "@" spread over runs of pen-up moves, "&" closes given their end points,
// runs of pen-up moves merged into one move, and the sub-chains, points and
// cutting elements counted for the chain's shape slot, with its hand.
#include <cstddef>
#include <cstdint>

#include "core/records.h"

namespace morv {

class ISettingsStore;

// What counting a finished chain found.
struct ChainSummary {
    int32_t nclosed = 0;
    int32_t nopen = 0;
    int32_t npoints = 0;
    int32_t nsegs = 0;
    bool hasgeom = false;
    // 1 clockwise, 0 counter-clockwise; -1 when the chain is not exactly one
    // closed sub-chain, and the slot keeps the hand it had.
    int16_t hand = -1;
};

// The end-matching tolerance: Options DXFCOU (default 0.0003).
double EndTolerance(const ISettingsStore& settings);

// Spreads "@" back over runs of pen-up moves, completes the "&" closes and
// merges runs of consecutive pen-up moves (the merged ones stay, marked
// skip; one straight move replaces them). Linear in the chain's length.
void FinishChain(ElementList& chain);

// Where finishing can take up a chain again once more elements stand after
// what was finished: the finished elements before `resume` stay as they are
// whatever follows them (the pen-up moves at the end of a finished chain may
// still merge with, or take an "@" from, what comes after).
struct FinishPoint {
    std::size_t resume = 0;
    // The last pen-up move before `resume` that is not skip (SIZE_MAX: none);
    // an "&" close after it ends where that move ends.
    std::size_t lastPenUp = SIZE_MAX;
};

// Finishes the chain from `from` on, the elements before it taken as
// finished, and returns where the next call takes it up: a chain that grows
// and is finished again and again costs what it grew each time. From a
// default FinishPoint this is FinishChain.
FinishPoint FinishChainFrom(ElementList& chain, const FinishPoint& from);

// Counts the closed and open sub-chains (ends within tolerance), the points
// and the cutting elements of a finished chain, and decides the hand of a
// chain that is one closed sub-chain.
ChainSummary SummarizeChain(const ElementList& chain, double tolerance);

// Writes a summary into a slot (the hand only when one was decided).
void ApplySummary(ShapeSlot& slot, const ChainSummary& summary);

// FinishChain, SummarizeChain and ApplySummary in one. Fails on an empty
// chain.
void OptimizePath(ElementList& chain, ShapeSlot& slot, double tolerance);
// The same on slot ShapeSlots[slot] with the tolerance from the settings.
void OptimizePath(ElementList& chain, int slot, const ISettingsStore& settings);

}  // namespace morv
