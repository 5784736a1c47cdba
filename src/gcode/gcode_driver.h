#pragma once
// The G-code program of the checked queue entries.
#include <optional>
#include <string>
#include <vector>

#include "core/queue_list.h"
#include "core/records.h"
#include "core/tracer.h"
#include "toolpath/tool_fit.h"

namespace morv {

class ISettingsStore;

struct GcodeResult {
    bool ok = true;
    int entry = -1;          // queue index of the entry that failed; -1 outside any entry
    // The entry's writer refused it as it stands (its values, its shape, its
    // tool): the user mends it. Otherwise a failure of the program.
    bool refused = false;
    // Why, for the user ("" when ok), after the entry's name as the queue
    // list shows it.
    std::string message;
    std::optional<MorvError> error;  // the failure, for ErrH.HandleError
    std::vector<std::string> warnings;  // what the user should know of a written program
    std::string program;  // the program's text; "" when it failed
};

// What a generation writes: the queue's checked entries, the shape slots
// their chains come from, and the queue list's lines, which name a failing
// entry as the list shows it (an entry past the list's end is named by its
// index and type).
struct GcodeJob {
    const Queue& queue;
    const SlotTable& shapeSlots;
    const std::vector<QueueLine>& lines;
};

// Writes the program of every checked entry of the job: the header, per
// entry its tool block, entry-start block, cut, foot and entry-end block,
// then the program end. Entries are checked before they are written. When
// any part fails, the result's program is empty and the result names the
// entry and the reason: a program is never half written. The tool-fit check
// of profiles offsets through fitOffset. The working chains (Cgrp,
// WorkChain) are the writers' scratch.
GcodeResult GenerateProgram(const GcodeJob& job, const ISettingsStore& settings,
                           const IFitOffset& fitOffset = EngineFitOffset());

// Why GenerateProgram would refuse the entry, alone in a program of these
// settings with these slots, or "" when it would write it (a failure of the
// settings themselves is GenerateProgram's to report): what the operation
// panel and the contour dialog ask before they add or update an entry.
// Cgrp, WorkChain and DChain are left as they were.
std::string EntryRefusal(const MQEntry& e, const SlotTable& slots, const ISettingsStore& settings,
                         const IFitOffset& fitOffset = EngineFitOffset());

// Whether a rotary setup (Options/4thsetup) writes rotary wrap entries;
// "4" ("C Vh") and unknown setups write nothing for them.
bool IsWrapSetup(const std::string& setup);
// The working chain of a rotary wrap entry: its slot's chain with arcs as
// segments, one axis turned into degrees, then turned or mirrored for the
// rotary setup and direction (Options/4thsetup, 4thdir).
void PrepareRotaryWrap(const MQEntry& e, const SlotTable& slots, const ISettingsStore& settings);

// The reason an entry cannot be written into a program in mm
// (metricProgram) or inches, or "" when it can: values that would make a
// writer loop without end or write a dangerous program. slots are the shape
// slots its chains come from; on a cutter (a machine that cuts at the top)
// a profile needs no spindle speed.
std::string EntryProblem(const MQEntry& e, const SlotTable& slots, bool metricProgram, bool cutter);

}  // namespace morv
