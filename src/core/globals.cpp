/*
 * Defines the shared state with its starting values and, while static objects are constructed,
 * registers two resets: one clears the project, the other restores the run-wide values.
 */
#include "core/globals.h"

#include "core/queue_list.h"
#include "core/shared_state.h"

namespace morv {

SlotTable ShapeSlots = [] {
    SlotTable s;
    ResetSlots(s);
    return s;
}();
Queue MQ;
ElementList WorkChain;
ElementList DChain;
Group Cgrp;

std::string ProjectPath;
bool ProjectChanged = false;

bool Starting = false;
std::string DecimalSep = ".";
std::string AltSep = ",";
std::string ArgSep = "\xc2\xac";
float GridSpacing = 0;
int CurrentHelpID = 0;


void ResetProjectState() {
    ResetSlots(ShapeSlots);
    ResetQueue(MQ);
    MQList = QueueList{};
    WorkChain.clear();
    DChain.clear();
    Cgrp.clear();
    ProjectPath.clear();
    ProjectChanged = false;
}

namespace {

const SharedStateReset kProjectReset(StateScope::Project, ResetProjectState);

// These values repeat the initialisers above; change both together, or a reset run starts
// differently from a fresh one.
const SharedStateReset kRunReset(StateScope::Everything, [] {
    Starting = false;
    DecimalSep = ".";
    AltSep = ",";
    ArgSep = "\xc2\xac";
    GridSpacing = 0;
    CurrentHelpID = 0;
});

}  // namespace

}  // namespace morv
