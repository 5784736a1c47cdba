#pragma once
// What the four assistant windows (thread milling, gear cutting, tap head,
// spline) share: the tool panel and coolant options, the message label and
// the add button's mode, the entry fields every assistant writes, the
// re-edit that loads an entry back, and the add or update itself.
#include <string>
#include <utility>

#include "core/editing_choices.h"
#include "core/records.h"
#include "core/step_nesting.h"
#include "ops/tool_panel.h"

namespace morv {

class ISettingsStore;
class MachineQueue;
class ToolLibrary;

// The text of a number as the assistants' boxes show it (a point, whatever
// the locale).
std::string AssistantNumberText(double v);

// The number in a box: "" reads 0; a text that is not a number gives
// nothing.
bool BoxHoldsNumber(const std::string& text);
double BoxNumber(const std::string& text);
// "<caption> must be a number" when the box holds text that is not one.
std::string BoxNumberProblem(const std::string& caption, const std::string& text);

class Assistant {
public:
    // choices: the slot of the operation (pathShape), which a re-edit sets.
    Assistant(const ISettingsStore& settings, const ToolLibrary& lib, EditingChoices& choices, int opType);
    virtual ~Assistant() = default;
    Assistant(const Assistant&) = delete;
    Assistant& operator=(const Assistant&) = delete;

    const int opType;
    ToolPanelLogic tool;
    bool flood = false;   // chkFlood
    bool mist = false;    // chkMist
    std::string msgPath;  // MsgPath: the first failed check, "" when none
    std::string addCaption = "Add to Queue";
    bool UpdateMode() const { return addCaption == "Update Queue"; }

    // Opening the window: the tool list ("0" and the library tools of the type), its
    // first item chosen, then the checks.
    virtual void Open();
    // The checks; the first message goes to msgPath.
    virtual void Check() {}

    // Runs f as a keystroke in a box: the value changes at once, but what
    // it sets off (the checks, which measure the entry against the slot's
    // chains, and the window's own results) waits until the value is
    // committed (Commit), or until any other handler asks for it.
    template <class F>
    void Typing(F&& f) {
        typing_.Run(std::forward<F>(f));
    }
    // A typed value waits for its refresh.
    bool RefreshPending() const { return pending_; }
    // The refresh a typed value waits for, if any.
    void Commit() {
        if (pending_ && !typing_.On()) Touch();
    }
    // A value changed: the refresh now, or at the commit of the value being
    // typed.
    void Touch() {
        pending_ = typing_.On();
        if (typing_.On()) return;
        ++refreshes_;
        Refresh();
    }
    // Number of refreshes run for changed values so far.
    int Refreshes() const { return refreshes_; }

    // The entry fields the add writes (the type's own and the shared ones).
    virtual void WriteEntry(MQEntry& e) const;
    // The re-edit: the entry's tool, its own fields, description, speeds and
    // coolant, in this order; then update mode.
    void LoadEntry(const MQEntry& e);

    // The list line an add appends for the entry.
    virtual std::string NewLineText() const;

    // The unit of a box by its caption ("Depth", "Retract", ...): the
    // program's for lengths, "" for counts.
    std::string InputUnit(const std::string& caption) const;

    enum class AddResult { Refused, Written, NotWritten };
    // The add button: refused while msgPath holds a message (the window
    // flashes it); otherwise the queue writes the entry.
    AddResult Add(MachineQueue& queue);

protected:
    virtual void LoadFields(const MQEntry& e) = 0;
    // What a changed value sets off: the checks, and a window's own results.
    virtual void Refresh() { Check(); }
    bool TypingNow() const { return typing_.On(); }
    // The tool panel's own checks, after the window's.
    std::string ToolChecks();

    const ISettingsStore& settings_;
    EditingChoices& choices_;

private:
    KeystrokeScope typing_;
    bool pending_ = false;
    int refreshes_ = 0;
};

}  // namespace morv
