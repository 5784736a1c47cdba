/*
 * Words the lines of the queue list: RebuildQueueTexts goes through the lines and has
 * QueueRuleText compose each from its entry, handing in the old text for types without a rule.
 */
#include "core/queue_list.h"

#include <algorithm>

namespace morv {

QueueList MQList;

std::string QueueRuleText(const MQEntry& e, const std::string& keep) {
    const std::string slot = "S" + std::to_string(e.pshape);
    std::string tag;
    switch (e.selop) {
        case opContour: tag = e.GeomSrc ? "SL" : slot; break;
        case opThreadMill: tag = e.multistrat == 0 ? "TG" : slot; break;
        case opGearCut: tag = "GG"; break;
        case opOffset:
        case opTapHead:
        case opSpline: return keep;
        default:
            if (e.selop < 0 || e.selop >= kOpTypeCount) return keep;
            tag = slot;
    }
    return OpListText(e.selop) + tag + " T" + std::to_string(e.toolnr);
}

void RebuildQueueTexts(QueueList& list, const Queue& entries, bool descMode) {
    // Lines beyond the last entry keep their text.
    const int n = static_cast<int>(std::min<std::size_t>(list.lines.size(), entries.size()));
    for (int i = 0; i < n; ++i) {
        const MQEntry& e = entries[static_cast<std::size_t>(i)];
        std::string& text = list.lines[static_cast<std::size_t>(i)].text;
        text = QueueRuleText(e, text);
        if (descMode && e.ToolDesc.find_first_not_of(' ') != std::string::npos) text = e.ToolDesc;
    }
    // An index past the end also goes to the last line, as after the list got shorter; an empty
    // list gives 0 - 1 = -1, no highlight.
    if (list.index < 0 || list.index >= static_cast<int>(list.lines.size()))
        list.index = static_cast<int>(list.lines.size()) - 1;
}

}  // namespace morv
