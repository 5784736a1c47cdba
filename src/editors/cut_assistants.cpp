/*
 * Keeps the cut boxes as texts, turns them into a machine queue entry and back, and works out gear
 * sizes from a pitch and a number of teeth. Check leaves the first problem it meets in msgPath,
 * which stays empty when there is none. In the gear window a typed pitch or tooth count just
 * raises calculationDue_; Refresh then runs the calculator, the checks and the pass-depth table,
 * in that order. LoadFields sends the values of a queue entry back through the same setter that
 * typing uses.
 */
#include "editors/cut_assistants.h"

#include <cmath>

#include "core/globals.h"
#include "core/numtext.h"
#include "core/settings.h"
#include "core/tracer.h"
#include "gcode/gcode_gear.h"
#include "platform/settings_store.h"

namespace morv {

namespace {

std::string Four(double v) { return FixedText(v, 4); }

double Strict(const std::string& text, const char* what) {
    const std::optional<double> v = ParseNumber(text);
    if (!v) Fail(err::TypeMismatch, std::string("The ") + what + " \"" + text + "\" is not a number");
    return *v;
}

}  // namespace

std::optional<GearSizes> GearCalculate(int pitchType, const std::string& pitch, const std::string& teeth,
                                       bool metricProgram) {
    // Val makes the range test and Strict the test of the whole text, so a text that passes here
    // can still throw below. Written as !(x > 0), the tests turn away a NaN as well.
    if (!(Val(pitch, false) > 0) || !(Val(teeth, false) > 2)) return std::nullopt;
    const double N = Strict(teeth, "number of teeth");
    const double P = Strict(pitch, pitchType == 0 ? "diametral pitch" : "module");
    GearSizes s;
    if (pitchType == 0) {
        // 30 teeth at pitch 10 give an outside of 32 / 10 = 3.2 and a root of 27.5 / 10 = 2.75.
        // The depth is then 0.225, or 5.715 in a metric program.
        s.outside = Four((N + 2) / P);
        s.root = Four((N - 2.5) / P);
    } else {
        // 20 teeth at module 2 give an outside of 44 and a root of 44 - 2 * 4.314 = 35.372. The
        // depth is then 4.314, or 0.1698 in an inch program.
        s.outside = Four((N + 2) * P);
        s.root = Four(Strict(s.outside, "outside diameter") - 2 * (Val(pitch, false) * 2.157));
    }
    // The diameters are read back from their rounded texts, so the depth agrees with the figures
    // shown. The depth alone is converted; the diameters stay in the unit of the pitch type.
    double T = (Strict(s.outside, "outside diameter") - Strict(s.root, "root diameter")) / 2;
    if (pitchType == 0 && metricProgram) T *= 25.4;
    if (pitchType == 1 && !metricProgram) T /= 25.4;
    s.depth = Four(T);
    return s;
}

// ---- spline and tap head ----

CutAssistant::CutAssistant(const ISettingsStore& settings, const ToolLibrary& lib, EditingChoices& choices, int op)
    : Assistant(settings, lib, choices, op) {}

void CutAssistant::SetOperationValue(int i, const std::string& text) {
    input.at(static_cast<std::size_t>(i)) = text;
    Touch();
}

void CutAssistant::Check() {
    msgPath.clear();
    if (choices_.pathShape < 0 || choices_.pathShape >= kUserSlotCount) {
        msgPath = "Choose the shape slot of the operation on the \"Path\" page first";
        return;
    }
    for (std::size_t i = 0; i < input.size(); ++i) {
        msgPath = BoxNumberProblem(kCaptions[i], input[i]);
        if (!msgPath.empty()) return;
    }
}

void CutAssistant::WriteEntry(MQEntry& e) const {
    Assistant::WriteEntry(e);
    // A gear entry takes no shape slot, so pshape keeps what the base call left there.
    if (opType != opGearCut) e.pshape = static_cast<int16_t>(choices_.pathShape);
    e.milltype = millType == 1 ? 1 : 0;
    e.ztop = BoxNumber(input[0]);
    e.depth = BoxNumber(input[1]);
    e.step = BoxNumber(input[2]);
    e.scaleratio1 = BoxNumber(input[3]);
    e.scaleratio2 = BoxNumber(input[4]);
    e.multistrat = static_cast<int16_t>(passType);
}

std::string CutAssistant::NewLineText() const {
    return NoGcodeLineText(opType);
}

void CutAssistant::LoadFields(const MQEntry& e) {
    for (std::size_t i = 0; i < input.size(); ++i) {
        // The order must match the one in WriteEntry. SetOperationValue is virtual, so loading a
        // gear entry also renews teethCopy and makes a calculation due.
        const double v[] = {e.ztop, e.depth, e.step, e.scaleratio1, e.scaleratio2};
        SetOperationValue(static_cast<int>(i), AssistantNumberText(v[i]));
    }
    // Both numbers are tested before either is stored: a refused entry leaves passType and
    // millType as they were, though the boxes are filled by then. Pass type 2 exists for gears
    // alone.
    if (e.multistrat < 0 || e.multistrat > (opType == opGearCut ? 2 : 1))
        Fail(err::InvalidArgument, "The queue entry's pass type " + std::to_string(e.multistrat) + " is not one of this window's");
    if (e.milltype < 0 || e.milltype > 1)
        Fail(err::InvalidArgument, "The queue entry's cut type " + std::to_string(e.milltype) + " is not one of this window's");
    passType = e.multistrat;
    millType = e.milltype;
}

// ---- gear cutting ----

GearAssistant::GearAssistant(ISettingsStore& settings, const ToolLibrary& lib, EditingChoices& choices)
    : CutAssistant(settings, lib, choices, opGearCut), store_(settings) {
    passType = gpConstVolumeModified;
}

std::string GearAssistant::PitchCaption() const {
    return pitchType == 0 ? "Enter Diametrical Pitch" : "Enter Metric Module Nr.";
}
std::string GearAssistant::OutsideCaption() const {
    return pitchType == 0 ? "Outside diameter (in)" : "Outside diameter (mm)";
}
std::string GearAssistant::RootCaption() const {
    return pitchType == 0 ? "Root diameter (in)" : "Root diameter (mm)";
}

void GearAssistant::Open() {
    CutAssistant::Open();
    SetPitchType(0);
}

void GearAssistant::SetPitchType(int index) {
    MORV_TRACE("optgctype_Click");
    pitchType = index == 1 ? 1 : 0;
    // Each pitch type has its own stored value, so a switch brings back the pitch last saved for
    // that type.
    SetPitch(store_.GetSetting("Gear", pitchType == 0 ? "DP" : "Module"));
}

void GearAssistant::SetPitch(const std::string& text) {
    MORV_TRACE("igd_dp_Change");
    pitch = text;
    // A half-typed pitch is neither stored nor calculated with. Refresh calls this method again
    // with the same text.
    if (TypingNow()) {
        calculationDue_ = true;
        Touch();
        return;
    }
    if (!(Val(pitch, false) > 0) || !(Val(input[0], false) > 2)) return;
    store_.SaveSetting("Gear", pitchType == 0 ? "DP" : "Module", NumText(Val(pitch, false)));
    // A text that is not a number as a whole keeps the previous results.
    if (auto s = GearCalculate(pitchType, pitch, teethCopy, SettingFlag(settings_, "Options", "Metric"))) sizes = *s;
}

void GearAssistant::SetOperationValue(int i, const std::string& text) {
    MORV_TRACE("txtopinput_Change");
    input.at(static_cast<std::size_t>(i)) = text;
    if (i == 0) {
        teethCopy = NumText(Val(text, false));
        calculationDue_ = true;
    }
    Touch();
}

void GearAssistant::Refresh() {
    // The calculator (which also stores the pitch) for a new pitch or
    // number of teeth, the checks, the pass-depth table.
    if (calculationDue_) {
        // Cleared before the call, because SetPitch may raise it again while typing is under way,
        // and because a pitch that makes the calculator throw is then not tried again at the next
        // refresh.
        calculationDue_ = false;
        SetPitch(pitch);
    }
    Check();
    SetPassType(passType);
}

void GearAssistant::SetPassType(int index) {
    passType = index;
    const double d = BoxNumber(input[1]);
    const double n = BoxNumber(input[2]);
    // Without a depth and a pass count above 0 the table stays as it was.
    if (!(d > 0) || !(n > 0)) return;
    depthTable.clear();
    // A pass count beyond what the writer takes shows no endless table.
    if (n > kMaxGearPasses) return;
    for (double v : GearPassDepths(passType, d, n)) depthTable.push_back(Four(v));
}

void GearAssistant::SetMillType(int index) {
    millType = index == 1 ? 1 : 0;
    planView = false;
}

void GearAssistant::TransferDepth() { SetOperationValue(1, sizes.depth); }

void GearAssistant::Check() {
    struct Rule {
        const char* empty;
        double least;  // refused below this
        bool strict;   // refused at it, too
        const char* refused;
    };
    static constexpr Rule kRules[5] = {
        {"Enter the number of teeth to cut", 3, false, "Enter at least 3 teeth"},
        {"Enter the depth of cut or transfer the value from gear calculator", 0, true, "Enter a depth of cut > 0 "},
        {"Enter the number of passes of the cutter should make to full depth", 0, true,
         "Enter the number of passes > 0 "},
        {"Enter the length of the cut which is the width of the gear + a small allowance", 0, true,
         "Enter a length of cut > 0 "},
        {"Enter the tool retract which is gap between the cutter and gear blank for rapid moves", 0, false,
         "The retract may not be less than 0"},
    };
    msgPath.clear();
    for (std::size_t i = 0; i < 5; ++i) {
        const std::string& box = input[i];
        const Rule& r = kRules[i];
        // An empty box, a text that is no number and a value out of range each get their own
        // message. A retract of 0 passes, since its rule is not strict, while a depth of 0 is
        // refused.
        if (box.empty()) msgPath = r.empty;
        else if (!BoxHoldsNumber(box)) msgPath = BoxNumberProblem(kCaptions[i], box);
        else if (BoxNumber(box) < r.least || (r.strict && BoxNumber(box) == r.least)) msgPath = r.refused;
        if (!msgPath.empty()) return;
    }
    msgPath = ToolChecks();
    if (!msgPath.empty()) return;
    // What the writer would refuse is refused here already.
    MQEntry e;
    WriteEntry(e);
    const bool metric = SettingFlag(settings_, "Options", "Metric");
    // Factor from the tool's unit to the program's: an inch tool in a metric program gets 25.4, a
    // metric tool in an inch program 0.039370079.
    const double toolScale = metric == e.tmetric ? 1 : (metric ? 25.4 : 0.039370079);
    msgPath = GearEntryProblem(e, toolScale);
}

void GearAssistant::LoadFields(const MQEntry& e) {
    CutAssistant::LoadFields(e);
    SetPassType(passType);
    SetMillType(millType);
}

}  // namespace morv
