#pragma once
// The thread milling assistant (type 11): a table of standard threads, the
// thread's pitch, diameters, depth, passes and cutter width, its type, hand,
// cut direction and units, and where it is (one point or a shape's points
// and circles).
#include <array>
#include <string>

#include "editors/assistant.h"
#include "editors/thread_table.h"

namespace morv {

class ThreadAssistant : public Assistant {
public:
    // tableDir: where the table files are looked for (the program's folder);
    // fallbackDir: the build's own copy.
    ThreadAssistant(const ISettingsStore& settings, const ToolLibrary& lib, EditingChoices& choices,
                    std::string programDir, std::string fallbackDir = "");

    static constexpr std::array<const char*, 6> kCaptions{"TPI/Pitch", "Major Dia.", "Minor Dia.", "Depth",
                                                          "Nr. Passes", "Cutter Width"};
    std::array<std::string, 6> input;  // txtopinput
    int units = -1;        // optThreadType: 0 "Inch", 1 "Metric"; none until the window loads
    int side = 0;          // optThreadSide: 0 "Internal", 1 "External"
    int hand = 0;          // optThreadHand: 0 "Right", 1 "Left"
    int millType = 0;      // optMillingtype: 0 "Conv.", 1 "Climb"
    int location = 0;      // optThreadLoc: 0 "Single position", 1 "Shape based"
    std::string singleX = "0", singleY = "0";  // txtSingleX, txtSingleY
    std::string shapeNr;   // txtTMShape
    ThreadTable table;     // the grid's rows
    std::string tableProblem;  // what went wrong reading the table, "" when nothing

    // The caption of the pitch box and of the grid's third column.
    std::string PitchCaption() const { return units == 1 ? "Pitch" : "TPI"; }

    void Open() override;
    void SetUnits(int index);
    void SetSide(int index);
    void SetLocation(int index) { location = index == 1 ? 1 : 0; Check(); }
    // The grid's row pick: the pitch and diameters of row r.
    void PickRow(int r);
    void SetOperationValue(int i, const std::string& text);
    void Check() override;
    void WriteEntry(MQEntry& e) const override;

protected:
    void LoadFields(const MQEntry& e) override;

private:
    std::string programDir_, fallbackDir_;
};

}  // namespace morv
