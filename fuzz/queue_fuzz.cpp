// Any sequence of queue commands (add, update, delete, moves, duplicates,
// marks, highlights, raw edits) with any typed values: nothing may crash,
// the list must always mirror the queue (one line per entry in use, each
// mark the entry's selected flag, never more than 101 lines), and every
// entry not in use must stay empty.
#include <cstdlib>
#include <string>
#include <vector>

#include "core/globals.h"
#include "core/queue_list.h"
#include "core/tracer.h"
#include "ops/machine_queue.h"
#include "ops/null_queue_host.h"
#include "ops/raw_entry.h"
#include "platform/memory_settings_store.h"
#include "platform/scripted_message_box.h"
#include "fuzz_reset.h"

using namespace morv;

namespace {

// Answers the queue's question for a duplicate's slot with whatever the command loop last put in
// dup, so the input picks the answer.
struct FuzzHost : NullQueueHost {
    int dup = 0;
    int ChooseDupSlot(int, int) override { return dup; }
};

// Reads bytes and short texts off the input.
struct Input {
    const uint8_t* p;
    size_t left;
    // Gives 0 once the input is used up, so a command cut short still runs, with zeros for the
    // rest of its arguments.
    uint8_t Byte() {
        if (left == 0) return 0;
        --left;
        return *p++;
    }
    // The first byte sets the length, 0 to 11: a byte of 14 asks for 14 % 12 = 2 characters. The
    // text is shorter when the input ends first.
    std::string Text() {
        std::string t;
        const int n = Byte() % 12;
        for (int i = 0; i < n && left > 0; ++i) t += static_cast<char>(Byte());
        return t;
    }
};

void CheckMirror() {
    const std::size_t n = MQList.lines.size();
    if (n > static_cast<std::size_t>(kQueueSize)) std::abort();
    for (std::size_t i = 0; i < n; ++i)
        if (MQList.lines[i].checked != MQ[i].selected) std::abort();
    // Past the last line the whole entry is compared with a fresh one, so a single field left
    // behind by a delete or move stops the run.
    for (std::size_t i = n; i < static_cast<std::size_t>(kQueueSize); ++i)
        if (!(MQ[i] == MQEntry{})) std::abort();
    // With an empty list only -1 passes.
    if (MQList.index < -1 || MQList.index >= static_cast<int>(n)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Static, so the pointer handed to the global ErrH stays valid after this call returns; its
    // messages therefore have to be cleared for each input.
    static ScriptedMessageBox box;
    fuzz::StartInput();
    ErrH.SetMessageBox(&box);
    box.shown.clear();
    MemorySettingsStore settings;
    FuzzHost host;
    EditingChoices choices;
    MachineQueue queue(host, settings, box, choices);
    Input in{data, size};
    // The cap bounds the time one long input can take.
    for (int step = 0; step < 400 && in.left > 0; ++step) {
        const uint8_t op = in.Byte();
        const int arg = in.Byte();
        switch (op % 12) {
            case 0:
            case 1: {
                QueuePanel p;
                for (auto& t : p.op.opinput) t = in.Text();
                p.op.tdia = in.Text();
                p.op.segPct = in.Text();
                p.op.seg = in.Text();
                p.op.paEnabled = arg & 1;
                p.toolText = in.Text();
                p.strategy = arg % 4;
                p.updateMode = op % 12 == 1;
                choices.opType = in.Byte() % 16;
                // Gives -1 to 10, so a negative shape is tried too.
                choices.pathShape = static_cast<int>(in.Byte() % 12) - 1;
                queue.AddToQueue(p);
                break;
            }
            case 2: queue.DeleteEntry(); break;
            case 3: queue.MoveEntryUp(); break;
            case 4: queue.MoveEntryDown(); break;
            case 5:
                // Gives -1 to 9: an arg of 0 answers -1, an arg of 21 answers 21 % 11 - 1 = 9.
                host.dup = arg % 11 - 1;
                queue.DuplicateEntry();
                break;
            // Gives -2 to 107, which runs past both ends of even a full list.
            case 6: queue.SetHighlight(arg % 110 - 2); break;
            case 7: queue.CheckLine(arg % 110 - 2, arg & 1); break;
            case 8: queue.CheckAll(); break;
            case 9: queue.UncheckAll(); break;
            case 10: queue.ToggleDescriptionMode(); break;
            case 11: {
                std::vector<std::string> values;
                // One text per raw field, in number as the field table has them; they are empty
                // once the input has run out.
                for (std::size_t i = 0; i < RawEntryFields().size(); ++i) values.push_back(in.Text());
                QueueEntryApply(values, queue, host, box);
                break;
            }
        }
        // Checked after every command, so a stop points at the command that broke the mirror.
        CheckMirror();
        box.shown.clear();
    }
    return 0;
}
