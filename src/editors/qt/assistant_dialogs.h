#pragma once
// The assistant windows: "Thread Milling Generator", "Gear Cutting
// Generator", "Tap Head Cutting Generator" and "Spline Generator". Thin
// views over the assistants' logic: each control calls a handler and Show()
// puts the logic's state back on the controls.
#include <string>

class QWidget;

namespace morv {

class IMessageBox;
class ISettingsStore;
class MachineQueue;
class ToolLibrary;
struct EditingChoices;

// Shows the assistant of operation type op (11 to 14) modally over parent:
// empty in add mode, or with the queue's highlighted entry loaded in update
// mode when reEdit. Returns false for any other type (no window of its own).
// programDir: where the thread tables are looked for; choices: the main
// window's, whose operation slot the assistant writes into its entry.
bool OpenAssistant(int op, bool reEdit, MachineQueue& queue, ISettingsStore& settings, const ToolLibrary& lib,
                   EditingChoices& choices, IMessageBox& box, const std::string& programDir, QWidget* parent);

}  // namespace morv
