/*
 * Carries values between the boxes of an assistant window, its tool panel and a machine queue
 * entry. An edit reaches the checks through Touch, and the message they leave in msgPath blocks
 * the add. Add commits a value still being typed, checks again and lets the queue call back into
 * WriteEntry. LoadEntry goes the other way, and its order counts: the tool is chosen first, then
 * the stored texts are put over what that choice wrote.
 */
#include "editors/assistant.h"

#include <cmath>

#include "core/globals.h"
#include "core/numtext.h"
#include "core/tracer.h"
#include "ops/machine_queue.h"
#include "ops/tool_input.h"
#include "ops/units.h"
#include "toolpath/op_checks.h"

namespace morv {

std::string AssistantNumberText(double v) { return BoxNumberText(v); }

bool BoxHoldsNumber(const std::string& text) {
    // Blanks alone pass as an empty box, so a box left blank raises no message here.
    return text.find_first_not_of(" \t") == std::string::npos || ParseNumber(text).has_value();
}

double BoxNumber(const std::string& text) { return PanelNumber(text); }

std::string BoxNumberProblem(const std::string& caption, const std::string& text) {
    return BoxHoldsNumber(text) ? "" : caption + " must be a number";
}

// The panel's callback holds this object's address, which the deleted copy operations keep valid.
Assistant::Assistant(const ISettingsStore& settings, const ToolLibrary& lib, EditingChoices& choices, int op)
    : opType(op), tool(settings, lib, [this] { Touch(); }), settings_(settings), choices_(choices) {}

void Assistant::Open() {
    MORV_TRACE("Form_Load");
    tool.FillToolList(opType);
    tool.ChooseTool(tool.items.front());
    Check();
}

std::string Assistant::ToolChecks() {
    // The order decides which message shows; stray text is looked for after these three pass.
    for (const std::string& m : {GearCheckDia(tool.st), GearCheckSpeed(tool.st), GearCheckFeed(tool.st)})
        if (!m.empty()) return m;
    for (auto [caption, text] : {std::pair{"The spindle speed", &tool.st.speed}, std::pair{"The feed", &tool.st.feed},
                                 std::pair{"The plunge feed", &tool.st.plunge}}) {
        if (std::string m = BoxNumberProblem(caption, *text); !m.empty()) return m;
    }
    return "";
}

void Assistant::WriteEntry(MQEntry& e) const {
    e.tooldia = BoxNumber(tool.st.diameter);
    e.selop = static_cast<int16_t>(opType);
    e.toolnr = static_cast<int16_t>(PanelToolNumber(tool.st.tool));
    e.ToolDesc = tool.st.description;
    e.tmetric = tool.st.unit == "mm";
    e.speed = BoxNumber(tool.st.speed);
    e.feed = BoxNumber(tool.st.feed);
    e.Plunge = BoxNumber(tool.st.plunge);
    e.Flood = flood;
    e.Mist = mist;
}

void Assistant::LoadEntry(const MQEntry& e) {
    MORV_TRACE("LoadEntry");
    // Set before the fields load, as the checks measure the entry against this slot's chains.
    choices_.pathShape = e.pshape;
    // The entry's tool, or the manual tool 0 when it is no longer offered.
    std::string item = tool.items.front();
    for (const std::string& it : tool.items) {
        // Tools match by number, not by text, and the first match wins.
        if (PanelToolNumber(it) == e.toolnr) {
            item = it;
            break;
        }
    }
    tool.ChooseTool(item);
    // Only tool 0 takes unit and diameter from the entry; a library tool keeps its own.
    if (PanelToolNumber(item) == 0) {
        tool.st.unit = e.tmetric ? "mm" : "in";
        tool.SetToolDiameter(AssistantNumberText(e.tooldia));
    }
    LoadFields(e);
    tool.st.description = e.ToolDesc;
    {
        // The stored speeds stand: no calculation follows these writes.
        struct Busy {
            bool& flag;
            explicit Busy(bool& f) : flag(f) { flag = true; }
            // Runs also when a write throws, so the panel does not stay busy.
            ~Busy() { flag = false; }
        } busy(tool.st.busy);
        tool.SetToolValue(tvSpeed, AssistantNumberText(e.speed));
        tool.SetToolValue(tvFeed, AssistantNumberText(e.feed));
        tool.SetToolValue(tvPlunge, AssistantNumberText(e.Plunge));
    }
    flood = e.Flood;
    mist = e.Mist;
    addCaption = "Update Queue";
    Check();
}

std::string Assistant::NewLineText() const { return OpListText(opType); }

std::string Assistant::InputUnit(const std::string& caption) const {
    return morv::InputUnit(caption, ProgramUnitsOf(settings_));
}

Assistant::AddResult Assistant::Add(MachineQueue& queue) {
    MORV_TRACE("butAdd2Q_Click");
    // A value still being typed is checked before it is written.
    Commit();
    // Commit does nothing when no value is pending, so the checks run here in either case.
    Check();
    if (!msgPath.empty()) return AddResult::Refused;
    const bool written = queue.WriteEditorEntry(UpdateMode(), NewLineText(), [this](MQEntry& e) { WriteEntry(e); });
    return written ? AddResult::Written : AddResult::NotWritten;
}

}  // namespace morv
