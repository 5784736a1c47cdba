#pragma once
// The raw queue entry editor ("Queue Entry"): 27 fields of one queue entry
// as plain values, one box per field. A viewer until the unlock gesture
// (MachineQueue::UnlockEntryEditing); then "Apply" writes the boxes back,
// all of them or, when one is out of range, none.
#include <string>
#include <vector>

#include "core/records.h"

namespace morv {

class IMessageBox;
class IQueueHost;
class ISettingsStore;
class MachineQueue;

struct RawField {
    enum Kind { Whole, Number, Text, Flag };
    const char* caption;  // the label
    const char* control;  // the box's name
    Kind kind;
    int min = 0;  // the range of a whole field
    int max = 0;
};

// The fields in the order the window fills and writes them.
const std::vector<RawField>& RawEntryFields();

// The boxes' texts for the entry: whole fields as digits, numbers with up
// to 15 significant digits and ".", flags as "1" or "0".
std::vector<std::string> LoadRawEntry(const MQEntry& e);

// Reads the boxes (whole texts as numbers, "." or ",", halves of whole
// fields to the even neighbour) into e. Every field is checked first: the
// message for the first that is empty, not a number or out of range, with
// e unchanged; "" when all were written.
std::string ApplyRawEntry(const std::vector<std::string>& values, MQEntry& e);

// "Apply" on the highlighted entry: the fields written, the project marked
// changed, the caption and the entry's line brought up to date. A refusal
// is shown in a message box. Returns whether the entry was written.
bool QueueEntryApply(const std::vector<std::string>& values, MachineQueue& queue, IQueueHost& host,
                     IMessageBox& box);

}  // namespace morv
