#pragma once
// The logic of the "Settings" dialog: every option the dialog edits is read
// from the settings store into a staged copy, edited there, checked, and
// written back all together on "OK" or "Apply". Nothing reaches the store
// before that, not even the unit: a unit click converts the staged DXF
// tolerance and rotary segment length only, and the store's Metric, those
// two keys and the active-unit constraint keys change together on saving.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/settings_store.h"

namespace morv {

// The dialog's help topic.
inline constexpr int kSettingsHelp = 1130;

// The pages, in order.
enum SettingsPage : int {
    spSetup = 0,
    spInterface,
    spGcode,
    spColors,
    spDXF,
    sp4thAxis,
    spMisc,
    spFeedSpeed,
    spBackPlot,
};
inline constexpr int kSettingsPages = 9;
extern const std::array<const char*, kSettingsPages> kSettingsPageNames;

// A colour setting: its section, key and the caption beside its button.
struct ColourKey {
    const char* section;
    const char* key;
    const char* caption;
};
extern const std::array<ColourKey, 10> kViewColourKeys;      // "Colors" page, Command1..Command10
extern const std::array<ColourKey, 8> kBackPlotColourKeys;   // "BackPlot" page, butBPcolor 0..7

// The captions of the rotary setup buttons (opt4thsetup 0..5).
extern const std::array<const char*, 6> kRotarySetupCaptions;
// The sentence that describes a rotary setup (0..5) turning in direction
// 0 ("CW - Clockwise") or 1 ("CCW - CounterCW").
std::string RotaryDescription(int setup, int direction);

// What the dialog's controls show; colours are red + 256 * green + 65536 * blue.
struct SettingsValues {
    int controller = 0;  // optController: 0 "Mach3/4" .. 3 "GBRL"
    bool metric = true;  // Option1: "Metric" or "Inch"
    int mqDesc = 0;      // optMQdesc
    bool reload = false; // chkreload
    int reloadChoice = 0;  // optreload: 0 prompt, 1 always
    std::string machPath;  // Text1
    bool absIJ = false;    // Option2 0 "Absolute"
    bool canG98 = false;   // Option3 0 "G98"
    bool homeStart = true; // chkhomebefore
    bool homeEnd = true;   // chkhomeafter
    std::array<std::string, 4> gblock;  // PS, PE, MQS, MQE; line breaks CR LF
    std::array<int32_t, 10> viewColour{};
    std::string dxfCou;
    bool dxfRemove = false;
    bool dxfJoin = true;
    int rotSetup = 0;  // opt4thsetup
    std::string maxAngle, maxLen;
    int rotDir = 0;  // opt4thRot
    bool cadBut = false;
    std::string cadName, cadPath;
    std::array<std::string, 7> feedPct, speedPct;
    std::array<int32_t, 7> feedColour{}, speedColour{};
    std::array<int32_t, 8> backPlotColour{};
};

// A stored value the dialog could not read; its default is shown instead.
struct SettingsLoadProblem {
    std::string section, key, stored, shown;
};

// Why saving was refused: the page and the box (by name) to show, and the
// message, which names the field.
struct SettingsRefusal {
    int page = spSetup;
    std::string box;
    std::string message;
};

class SettingsModel {
public:
    explicit SettingsModel(ISettingsStore& store) : store_(store) {}

    // The dialog opens: remembers the help context and sets the dialog's,
    // then reads every key. A key that cannot be read takes its default, is
    // written to the error log and listed in LoadProblems; the others load
    // on.
    void Load();
    // "OK" and "Cancel": the help context of before the dialog.
    void RestoreHelp();

    SettingsValues& Values() { return v_; }
    const SettingsValues& Values() const { return v_; }
    const std::vector<SettingsLoadProblem>& LoadProblems() const { return problems_; }
    // The message that lists LoadProblems, "" when there are none.
    std::string LoadProblemText() const;

    // A unit button was chosen: the staged tolerance and maximum segment
    // length follow the unit (by 25.4). Choosing the staged unit again
    // changes nothing; switching back before editing them gives their texts
    // of before.
    void ChooseUnit(bool metric);
    // The DXF page's "Default": the tolerance for the chosen unit.
    void DefaultTolerance();
    void DefaultViewColours();
    void DefaultBackPlotColours();

    // The first value that cannot be saved, or nothing.
    std::optional<SettingsRefusal> Check() const;
    // "OK" and "Apply": checks, then writes every key, reads the view
    // colours back into the view's globals and rewrites the active-unit
    // constraint keys for the stored unit. A refused save writes nothing.
    std::optional<SettingsRefusal> Save();

private:
    ISettingsStore& store_;
    SettingsValues v_;
    std::vector<SettingsLoadProblem> problems_;
    int previousHelp_ = 0;
    // The last unit conversion of the tolerance and of the segment length.
    struct UnitSwitch {
        std::string before, after;
    };
    std::array<UnitSwitch, 2> unitSwitch_;
};

// The view's ten colour globals from the store; a value that is not a
// colour leaves its global as it is.
void LoadViewColours(const ISettingsStore& store);

}  // namespace morv
