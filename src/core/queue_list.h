#pragma once
// The queue list of the main window as data: one line per queue entry in
// use, line i showing MQ(i) with the entry's check mark. The list's length is
// the queue's length; entries from there on are not in use.
#include <string>
#include <vector>

#include "core/records.h"

namespace morv {

struct QueueLine {
    std::string text;
    bool checked = false;
    bool operator==(const QueueLine&) const = default;
};

struct QueueList {
    std::vector<QueueLine> lines;  // never more than kQueueSize
    int index = -1;                // highlighted line, -1 for none
    bool operator==(const QueueList&) const = default;
};

// The queue list of the main window.
extern QueueList MQList;

// The operation text of an entry: the fourteen-character type text, the slot
// tag (S<slot>, "SL" for a contour with its own geometry, "TG" for a
// single-position thread, "GG" for gear cutting) and " T<tool>". Types
// without a rule (10, 13, 14 and unknown codes) give `keep`.
std::string QueueRuleText(const MQEntry& e, const std::string& keep);

// Rewrites every line from its entry (entries[i] for line i): the rule text,
// and in description mode the entry's ToolDesc instead when it is not blank.
// Check marks stay; the highlight stays, or goes to the last line when none
// was highlighted.
void RebuildQueueTexts(QueueList& list, const Queue& entries, bool descMode);

}  // namespace morv
