#pragma once
// The machining queue of the "Path" page: the queue list over MQ (texts,
// check marks, highlight, description mode), adding and updating entries
// from the operation panel, and the queue commands (mark, clear, view,
// delete, move, duplicate). Plain logic: the window's controls call these
// handlers and show MQList and ButtonsEnabled() again when told to.
//
// A check mark written by a command runs the same change as the user's
// click (CheckLine), so MQ[i].selected always equals line i's mark.
#include <functional>
#include <string>

#include "core/editing_choices.h"
#include "core/queue_list.h"
#include "ops/queue_panel.h"

namespace morv {

class IMessageBox;
class ISettingsStore;

// What the queue reaches of the main window. The window implements every
// member (NullQueueHost, ops/null_queue_host.h, serves tests that watch
// only some).
class IQueueHost {
public:
    virtual ~IQueueHost() = default;
    // The list control shows MQList again: texts, marks, highlight and the
    // enabled state of the queue buttons.
    virtual void ShowQueueList() = 0;
    // The slot drawn with the preview of the operation being made; its
    // checks run and their message goes to the panel's message label.
    virtual void ProcessCAM(int slot) = 0;
    // Mode 1: the highlighted entry's own group drawn in the slot.
    virtual void ShowShape(int slot, int mode) = 0;
    virtual void RenderMain() = 0;
    // No slot option chosen for a new operation (optPathShape all off).
    virtual void ClearSlotChoice() = 0;
    // Re-select the slot chosen for a new operation (ChooseSlot).
    virtual void SelectPathShape(int slot) = 0;
    // Blinks the panel's message label.
    virtual void FlashCaption() = 0;
    // The entry the panel would write cannot be cut as it stands: the
    // panel's message label shows why, and blinks.
    virtual void RefuseEntry(const std::string& reason) = 0;
    // Hides and empties the operation panel, shows the frames "Select Shape
    // and Operation" and "Machine Queue", and captions the add button "Add
    // to Queue" again.
    virtual void ClearHidePanel() = 0;
    virtual void AdjCaption() = 0;
    // The raw entry editor over the highlighted entry, modal.
    virtual void ShowEntryEditor() = 0;
    // The "Edit" button pressed: the operation panel loads the highlighted
    // entry or opens its editor, as the modifiers held ask.
    virtual void EditEntry() = 0;
    // The duplicate window for an entry of type opType, modal, starting at
    // slot: the chosen slot, or -1 when the user cancelled or closed it.
    virtual int ChooseDupSlot(int opType, int slot) = 0;

    // Program output and project files.
    virtual void Repaint() = 0;
    virtual void RebuildIndicators() = 0;
    // The back-plot window over the program last generated, modal.
    virtual void ShowBackPlot() = 0;
    virtual void ShowGcodeWindow() = 0;
    // Closes the main window without asking about unsaved work.
    virtual void CloseMainWindow() = 0;
    // Opens the project file at path in place of the open project, which
    // is cleared as New clears it only once the file is read whole: a file
    // refused, damaged, unreadable or stopped leaves it as it was.
    virtual void OpenProjectFile(const std::string& path) = 0;
    // Stores the shape text box as the current slot's program (a program
    // slot's; a drawing keeps its own).
    virtual void StoreShapeText() = 0;
};

// The number a tool list text begins with, read from its first three
// characters ("12  end mill" -> 12, "0" -> 0).
int PanelToolNumber(const std::string& toolText);

// Writes the panel's values for operation type opType on slot `slot` over
// entry e, as the add button does: the fields every type takes, then the
// fields of the type's row. Fields the panel does not own keep their value.
// Throws MorvError (overflow) when a whole number does not fit its field;
// e is then unchanged.
void WritePanelEntry(MQEntry& e, const QueuePanel& panel, int opType, int slot);

// The duplicate window's test of slot `slot` for an entry of type opType:
// the text to show and whether "OK" may be pressed.
struct DupSlotStatus {
    std::string text;
    bool ok = false;
};
DupSlotStatus CheckDupSlot(int slot, int opType);

// The duplicate window's state: the slot clicked last and its test.
class DupChooser {
public:
    DupChooser(int slot, int opType) : opType_(opType) { ChooseSlot(slot); }
    void ChooseSlot(int slot);
    int ChosenSlot() const { return chosen_; }
    const DupSlotStatus& Status() const { return status_; }
    // OK: the chosen slot; Cancel and the close box: -1.
    int Accept() const { return status_.ok ? chosen_ : -1; }
    static int Cancel() { return -1; }

private:
    int opType_;
    int chosen_ = 0;
    DupSlotStatus status_;
};

class MachineQueue {
public:
    // choices: the operation and slot the panel makes an entry of, which a
    // duplicate and an add read and set.
    MachineQueue(IQueueHost& host, ISettingsStore& settings, IMessageBox& box, EditingChoices& choices)
        : host_(host), settings_(settings), box_(box), choices_(choices) {}

    // The list.
    // Toggles the description mode (Options/MQDescType) and rewrites every
    // line; the line it leaves highlighted is shown (ShowHighlighted).
    void ToggleDescriptionMode();
    // Rewrites every line and keeps the description mode, as above.
    void RebuildKeepMode();
    // The highlighted entry shown (its slot previewed), buttons enabled.
    void ShowHighlighted();
    // The user (or a command) highlights line index (-1 for none).
    void SetHighlight(int index);
    // Line index's check mark changed.
    void CheckLine(int index, bool checked);
    void CheckAll();
    void UncheckAll();
    // Whether the eight buttons that act on the highlighted entry are on.
    bool ButtonsEnabled() const { return buttonsEnabled_; }
    // The unlock gesture on the Edit button (Ctrl+Alt with the left button)
    // makes the raw entry editor ("Queue Entry") editable for the rest of
    // the run.
    void UnlockEntryEditing() { entryEditingUnlocked_ = true; }
    bool EntryEditingUnlocked() const { return entryEditingUnlocked_; }
    // Whether any entry of MQ is checked.
    static bool AnyChecked();
    // The operation and slot the queue's entries are made for.
    const EditingChoices& Choices() const { return choices_; }

    // The operation panel. Returns whether the entry was written.
    bool AddToQueue(const QueuePanel& panel);
    void CancelOperation();
    // The add button of an editor window (the assistants): fill writes its
    // fields over the highlighted entry (update) or over a new entry after
    // the last, whose line reads newLineText; then the marks, the project
    // state and the list as AddToQueue leaves them. A full queue is
    // reported and nothing is written. Returns whether the entry was written.
    bool WriteEditorEntry(bool updateMode, const std::string& newLineText,
                          const std::function<void(MQEntry&)>& fill);

    // Queue commands on the highlighted entry.
    void ViewEntry();
    void DeleteEntry();
    void MoveEntryUp();
    void MoveEntryDown();
    void DuplicateEntry();

    // The box telling that the queue holds 101 entries and takes no more.
    void ShowFull();
    // The project changed: its mark is set and the window's caption shows it
    // (also after an editor's own write).
    void Changed();

private:
    void SetCheck(int index, bool checked);

    IQueueHost& host_;
    ISettingsStore& settings_;
    IMessageBox& box_;
    EditingChoices& choices_;
    bool buttonsEnabled_ = false;
    bool entryEditingUnlocked_ = false;
};

}  // namespace morv
