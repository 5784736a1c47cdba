#pragma once
// The gear cutting assistant (type 12) with its involute gear calculator and
// pass-depth table, and the spline (14) and tap head (13) assistants, which
// take the same cut parameters and write no G-code.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "editors/assistant.h"

namespace morv {

class ISettingsStore;

// The involute gear calculator: outside and root diameter and tooth depth
// from a diametral pitch (inches) or a metric module (millimetres) and the
// number of teeth, as texts with four decimals (".6875"). The depth is in
// the program's unit.
struct GearSizes {
    std::string outside, root, depth;
};
// Nothing when the pitch is not above 0 or the teeth fewer than 3. Throws
// MorvError when the pitch or the teeth are not numbers as a whole.
std::optional<GearSizes> GearCalculate(int pitchType, const std::string& pitch, const std::string& teeth,
                                       bool metricProgram);

// The spline and tap head windows, and the base of the gear window: the five
// cut boxes ("Nr. Teeth", "Depth", "Nr. Passes", "Length of Cut", "Retract"),
// the pass type and the cut side.
class CutAssistant : public Assistant {
public:
    // opType 13 (tap head) or 14 (spline); the gear window passes 12.
    CutAssistant(const ISettingsStore& settings, const ToolLibrary& lib, EditingChoices& choices, int opType);

    static constexpr std::array<const char*, 5> kCaptions{"Nr. Teeth", "Depth", "Nr. Passes", "Length of Cut",
                                                          "Retract"};
    std::array<std::string, 5> input;  // txtopinput
    int passType = 1;                  // optPT
    int millType = 0;                  // optMillingtype: 0 "Conv.", 1 "Climb"

    virtual void SetOperationValue(int i, const std::string& text);
    // No checks but numbers: a box that holds text that is not a number.
    void Check() override;
    void WriteEntry(MQEntry& e) const override;
    std::string NewLineText() const override;

protected:
    void LoadFields(const MQEntry& e) override;
};

class GearAssistant : public CutAssistant {
public:
    GearAssistant(ISettingsStore& settings, const ToolLibrary& lib, EditingChoices& choices);

    int pitchType = 0;          // optgctype: 0 "Diametrical Pitch", 1 "Module"
    std::string pitch;          // igd_dp
    std::string teethCopy;      // igd_nt
    GearSizes sizes;            // igd_od, igd_rdp, igd_pd
    std::vector<std::string> depthTable;  // lstdepthtable
    bool planView = false;      // the plan picture of the cut type instead of the perspective one

    void Open() override;
    void SetPitchType(int index);
    void SetPitch(const std::string& text);
    void SetOperationValue(int i, const std::string& text) override;
    void SetPassType(int index);
    void SetMillType(int index);
    void TogglePlanView() { planView = !planView; }
    void TransferDepth();  // "Transfer"
    void Check() override;

    // The captions of the calculator's boxes for the pitch type.
    std::string PitchCaption() const;
    std::string OutsideCaption() const;
    std::string RootCaption() const;

protected:
    void LoadFields(const MQEntry& e) override;
    void Refresh() override;

private:
    ISettingsStore& store_;
    bool calculationDue_ = false;
};

}  // namespace morv
