#pragma once
// The values of the operation panel that an add or update writes into a
// queue entry, as plain texts and switches read from the panel's controls.
#include <array>
#include <string>

#include "toolpath/op_checks.h"

namespace morv {

struct QueuePanel {
    // The boxes the checks and the preview read (depth, step, approach,
    // tool diameter, speeds, unit caption, milling type, lead segment and
    // percent, aspect ratio). op.MsgPath is the message of the last failed
    // check: while it is not empty the panel cannot be added, whatever the
    // label shows at the moment.
    OpPanel op;
    std::string toolText;               // ComboTool: "12  6 mm end mill", "0" for the manual tool
    std::string toolDesc;               // txtToolDesc
    int strategy = 0;                   // optStrategy: 0 "At Safe Z", 1 "First/Last pass", 2 "Every pass"
    int sequence = 0;                   // optSequence: 0 "All seg. per step", 1 "Each seg. to depth"
    bool flood = false;                 // chkFlood
    bool mist = false;                  // chkMist
    bool scaleLockAspect = false;       // chkScaleLockAspect
    std::array<std::string, 3> scale;   // txtScale1..3 (txtScale4 is op.scale4)
    bool updateMode = false;            // butAdd2Q reads "Update Queue"
};

}  // namespace morv
