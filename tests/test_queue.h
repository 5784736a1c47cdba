#pragma once
// Small builders of machining-queue entries for tests, as test_chains.h is
// for chains.
#include <cstdint>

#include "core/records.h"

namespace morv::test {

// An entry of operation `op` on shape slot `slot` with tool number `tool`,
// checked or not; every other field as a new entry has it.
inline MQEntry QueueEntry(int op, int slot, int tool = 0, bool checked = false) {
    MQEntry e;
    e.selected = checked;
    e.selop = static_cast<int16_t>(op);
    e.pshape = static_cast<int16_t>(slot);
    e.toolnr = static_cast<int16_t>(tool);
    return e;
}

// A checked entry cutting with tool 3, a quarter-inch end mill, at 12,000
// rpm, feed 20 and plunge 10.
inline MQEntry QuarterInchMillEntry(int op, int slot) {
    MQEntry e = QueueEntry(op, slot, 3, true);
    e.ToolDesc = "1/4 Flat End Mill";
    e.tooldia = 0.25;
    e.speed = 12000;
    e.feed = 20;
    e.Plunge = 10;
    return e;
}

}  // namespace morv::test
