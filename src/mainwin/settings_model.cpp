/*
 * Moves the settings dialog's values between the settings store and one SettingsValues struct, v_.
 * Load reads switches, indexes and colours through a Loader that replaces an unreadable value by
 * the key's default and notes the problem, while lengths, angles and percentages stay texts.
 * ChooseUnit converts the two length texts, and Save runs Check before it writes anything. Two
 * pieces of global state are touched as well: Load sets CurrentHelpID, which RestoreHelp puts
 * back, and LoadViewColours copies stored colours into the view's colour globals.
 */
#include "mainwin/settings_model.h"

#include <cctype>
#include <cmath>
#include <map>
#include <utility>

#include "core/globals.h"
#include "core/numtext.h"
#include "core/settings.h"
#include "core/tracer.h"
#include "ops/constraint_settings.h"
#include "ops/tool_input.h"
#include "view/view_state.h"

namespace morv {

const std::array<const char*, kSettingsPages> kSettingsPageNames = {
    "Setup", "Interface", "G-code", "Colors", "DXF", "4th Axis", "Misc", "Feed/Speed", "BackPlot"};

const std::array<ColourKey, 10> kViewColourKeys = {{
    {"Color", "SDA", "Shape Display Area"},
    {"Color", "Head", "Heading Indicator"},
    {"Color", "Draw", "Draw"},
    {"Color", "Arc", "Arc"},
    {"Color", "Jump", "Jump"},
    {"Color", "Jconst", "Jump construction"},
    {"Color", "Warp", "Warp"},
    {"Color", "Wconst", "Warp construction"},
    {"Color", "Axis", "Axis Lines"},
    {"Color", "Grid", "Grid Lines"},
}};

const std::array<ColourKey, 8> kBackPlotColourKeys = {{
    {"BackPlot", "Xaxis", "X Axis"},
    {"BackPlot", "Yaxis", "Y Axis"},
    {"BackPlot", "Zaxis", "Z Axis"},
    {"BackPlot", "Rapid", "Rapid moves"},
    {"BackPlot", "Line", "Lines (G1)"},
    {"BackPlot", "Arc", "Arcs (G2, G3)"},
    {"BackPlot", "HLcut", "Cut Highlight"},
    {"BackPlot", "HLrapid", "Rapid Highlight"},
}};

const std::array<const char*, 6> kRotarySetupCaptions = {"A +", "A -", "B +", "B -", "C Vh", "C  Head Horiz."};

namespace {

constexpr const char* kOptions = "Options";
constexpr const char* kGblockKeys[4] = {"GblkPS", "GblkPE", "GblkMQS", "GblkMQE"};
// Row 0 is feed and row 1 is speed. Each name is used twice: under "Options" for the percentage
// and under "Color" for the colour.
constexpr const char* kClassKeys[2][7] = {{"F0", "F1", "F2", "F3", "F4", "F5", "F6"},
                                          {"S0", "S1", "S2", "S3", "S4", "S5", "S6"}};
// The largest 24-bit value, 256 * 256 * 256 - 1.
constexpr int32_t kMaxColour = 16777215;

struct RotarySetup {
    const char* mounted;
    const char* axis;
    const char* extends;
};
// Indexed by the setup number 0 to 5, in the same order as kRotarySetupCaptions: 0 is "A +",
// mounted on the left side of the X axis.
constexpr RotarySetup kRotarySetups[6] = {
    {"on the left side of the X axis.", "X", "to the right"},
    {"on the right side of the X axis.", "X", "to the left"},
    {"at the front of the Y axis.", "Y", "toward the back"},
    {"at the back of The Y axis.", "Y", "toward the front"},
    {"flat on table with the mill head vertical.", "Z", "up"},
    {"flat on table with the mill head parallel to the X axis.", "Z", "up"},
};

// Runs parallel to kViewColourKeys: entry i is the global that LoadViewColours fills from key i,
// so "Head" at 1 goes to ColHead. Both lists have to change together.
int32_t* const kViewColourGlobals[10] = {&ColSDA,  &ColHead,   &ColDraw, &ColArc,  &ColJump,
                                         &ColJconst, &ColWarp, &ColWconst, &ColAxis, &ColGrid};

// The default start-up writes for a key (its settings table is the one
// source of defaults).
std::string DefaultOf(const std::string& section, const std::string& key) {
    // Built once, on the first call, and kept. If the table listed a key twice, the later entry
    // would win; a key it lacks gives "" below.
    static const std::map<std::pair<std::string, std::string>, std::string> defaults = [] {
        std::map<std::pair<std::string, std::string>, std::string> m;
        for (const SettingDefault& d : SettingDefaults(std::string())) m[{d.section, d.key}] = d.value;
        return m;
    }();
    auto it = defaults.find({section, key});
    return it == defaults.end() ? std::string() : it->second;
}

std::string Trimmed(const std::string& t) {
    // Blanks are spaces and tabs; a text of nothing else gives "", which also keeps npos out of
    // the substr arithmetic.
    const auto b = t.find_first_not_of(" \t");
    if (b == std::string::npos) return std::string();
    return t.substr(b, t.find_last_not_of(" \t") - b + 1);
}

bool IsWord(const std::string& t, const char* word) {
    // Only t is lowered, so word must be given in lower case. The cast matters because tolower is
    // undefined for a negative char.
    std::string w(word);
    if (t.size() != w.size()) return false;
    for (std::size_t i = 0; i < t.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(t[i])) != w[i]) return false;
    return true;
}

// A switch as its readers take it: "True"/"False" or a number (non-zero on).
std::optional<bool> SwitchOf(const std::string& text) {
    const std::string t = Trimmed(text);
    if (IsWord(t, "true")) return true;
    if (IsWord(t, "false")) return false;
    // Any number other than 0 is on, so 1 and -1 mean the same. Text that is neither a word nor a
    // number gives nullopt, which Loader::Switch answers with the key's default.
    auto n = ParseNumber(t);
    if (!n) return std::nullopt;
    return *n != 0;
}

std::optional<int32_t> WholeOf(const std::string& text, int32_t lo, int32_t hi) {
    auto n = ParseNumber(text);
    // With lo 0 and hi 3, 2 passes while 2.5 and 4 are refused. The tests come before the cast
    // because converting a double that int32_t cannot hold is undefined; NaN fails the first
    // comparison with itself.
    if (!n || *n != std::floor(*n) || *n < lo || *n > hi) return std::nullopt;
    return static_cast<int32_t>(*n);
}

// A text number in the form the dialog shows: up to 15 significant digits,
// "." as separator, a leading zero before it.
std::string ShownNumber(double x) {
    std::string t = NumText(x);
    // ".5" becomes "0.5"; for "-.5" the zero goes in after the sign, giving "-0.5".
    if (t.rfind(".", 0) == 0) t.insert(0, "0");
    else if (t.rfind("-.", 0) == 0) t.insert(1, "0");
    return t;
}

// Reads keys in the form the dialog's controls take them.
class Loader {
public:
    Loader(const ISettingsStore& s, std::vector<SettingsLoadProblem>& problems) : s_(s), problems_(problems) {}

    std::string Text(const char* key) { return s_.GetSetting(kOptions, key); }

    bool Switch(const char* section, const char* key, std::optional<bool> whenMissing = std::nullopt) {
        const std::string t = s_.GetSetting(section, key);
        // An empty text takes whenMissing, if given, without noting a problem. Without whenMissing
        // it is judged like any other text and may end in Fallback.
        if (t.empty() && whenMissing) return *whenMissing;
        if (auto v = SwitchOf(t)) return *v;
        return SwitchOf(Fallback(section, key, t)).value_or(false);
    }
    bool Switch(const char* key, std::optional<bool> whenMissing = std::nullopt) {
        return Switch(kOptions, key, whenMissing);
    }

    int Index(const char* key, int last, std::optional<int> whenMissing) {
        const std::string t = s_.GetSetting(kOptions, key);
        // whenMissing serves an empty text only. For "Reload" with last 2, a stored 3 gets the
        // key's default from the settings table and is recorded as a problem; 0 is the last resort
        // if that default is unusable too.
        if (t.empty() && whenMissing) return *whenMissing;
        if (auto v = WholeOf(t, 0, last)) return *v;
        return WholeOf(Fallback(kOptions, key, t), 0, last).value_or(0);
    }

    int32_t Colour(const char* section, const char* key) {
        const std::string t = s_.GetSetting(section, key);
        if (auto v = WholeOf(t, 0, kMaxColour)) return *v;
        return WholeOf(Fallback(section, key, t), 0, kMaxColour).value_or(0);
    }

private:
    // Records the problem and gives the key's default.
    std::string Fallback(const char* section, const char* key, const std::string& stored) {
        std::string d = DefaultOf(section, key);
        problems_.push_back({section, key, stored, d});
        return d;
    }

    const ISettingsStore& s_;
    std::vector<SettingsLoadProblem>& problems_;
};

// Writes an error-log report without a message box: the dialog lists the
// problems in one message of its own.
void LogLoadProblem(const SettingsLoadProblem& p) {
    // The flag belongs to the shared error handler, so its former state is put back rather than
    // simply switched on: a caller that had message boxes off keeps them off.
    const bool show = ErrH.DisplayMsgOnError();
    ErrH.SetDisplayMsgOnError(false);
    ErrH.HandleError(err::TypeMismatch, 0,
                     "Settings " + p.section + "/" + p.key + " holds \"" + p.stored +
                         "\", which is not a valid value; the default \"" + p.shown + "\" is shown");
    ErrH.SetDisplayMsgOnError(show);
}

const char* SwitchText(bool on) { return on ? "1" : "0"; }

// A number box's text as stored: blanks trimmed, "," written as ".".
std::string StoredNumber(const std::string& text) { return StoredNumberText(Trimmed(text)); }

}  // namespace

std::string RotaryDescription(int setup, int direction) {
    MORV_TRACE("opt4thsetup_Click");
    const char* word = direction == 0 ? "clockwise" : "counter clockwise";
    RotarySetup r{"", "", ""};
    // A setup outside 0 to 5 leaves the words empty instead of reading past the table.
    if (setup >= 0 && setup < 6) r = kRotarySetups[setup];
    return std::string("The rotary table is mounted ") + r.mounted + " The stock is parallel to the " + r.axis +
           " axis and extending " + r.extends + ". Looking from the stock side, a positive" +
           " move rotates the table in a " + word + " direction.";
}

void LoadViewColours(const ISettingsStore& store) {
    for (std::size_t i = 0; i < kViewColourKeys.size(); ++i) {
        const ColourKey& k = kViewColourKeys[i];
        // An unreadable or out-of-range colour leaves its global as it was; no default is set and
        // nothing is logged here.
        if (auto v = WholeOf(store.GetSetting(k.section, k.key), 0, kMaxColour)) *kViewColourGlobals[i] = *v;
    }
}

void SettingsModel::Load() {
    MORV_TRACE("Form_Load");
    // Each Load needs a RestoreHelp before the next one, or kSettingsHelp itself would be kept as
    // the ID to go back to.
    previousHelp_ = CurrentHelpID;
    CurrentHelpID = kSettingsHelp;
    problems_.clear();
    // Forgets the texts remembered for switching units back, since they belong to the values being
    // replaced.
    unitSwitch_ = {};
    Loader in(store_, problems_);
    // Filled separately and moved into v_ at the end, so v_ holds the old values until the whole
    // read is done.
    SettingsValues v;
    v.metric = in.Switch("Metric", true);
    v.machPath = in.Text("Machpath");
    v.mqDesc = in.Switch("MQDescType") ? 1 : 0;
    // One key carries two controls: 0 is off, 1 is on with choice 0, and 2 is on with choice 1.
    // Save packs them the same way, so the choice is not kept while reload is off and comes back
    // as 0.
    const int reload = in.Index("Reload", 2, 0);
    v.reload = reload != 0;
    v.reloadChoice = reload == 2 ? 1 : 0;
    v.controller = in.Index("Controller", 3, 0);
    v.absIJ = in.Switch("AbsIJ");
    v.canG98 = in.Switch("CanG98");
    v.homeStart = in.Switch("HomeStart");
    v.homeEnd = in.Switch("HomeEnd");
    for (std::size_t i = 0; i < 4; ++i) v.gblock[i] = in.Text(kGblockKeys[i]);
    for (std::size_t i = 0; i < kViewColourKeys.size(); ++i)
        v.viewColour[i] = in.Colour(kViewColourKeys[i].section, kViewColourKeys[i].key);
    v.dxfCou = in.Text("DXFCOU");
    v.dxfRemove = in.Switch("DXFremove");
    v.dxfJoin = in.Switch("DXFjoin");
    v.rotSetup = in.Index("4thsetup", 5, 0);
    v.maxAngle = in.Text("4thMaxAng");
    v.maxLen = in.Text("4thMaxLen");
    // With no whenMissing, an empty text goes on to the number check and, failing that, to the
    // key's default with a problem noted.
    v.rotDir = in.Index("4thdir", 1, std::nullopt);
    v.cadBut = in.Switch("CADbut");
    v.cadName = in.Text("CADbutname");
    v.cadPath = in.Text("CADbutpath");
    for (std::size_t i = 0; i < 7; ++i) {
        v.feedPct[i] = in.Text(kClassKeys[0][i]);
        v.speedPct[i] = in.Text(kClassKeys[1][i]);
        v.feedColour[i] = in.Colour("Color", kClassKeys[0][i]);
        v.speedColour[i] = in.Colour("Color", kClassKeys[1][i]);
    }
    for (std::size_t i = 0; i < kBackPlotColourKeys.size(); ++i)
        v.backPlotColour[i] = in.Colour(kBackPlotColourKeys[i].section, kBackPlotColourKeys[i].key);
    v_ = std::move(v);
    for (const SettingsLoadProblem& p : problems_) LogLoadProblem(p);
}

void SettingsModel::RestoreHelp() { CurrentHelpID = previousHelp_; }

std::string SettingsModel::LoadProblemText() const {
    // An empty result means that Load replaced nothing, so there is nothing to show.
    if (problems_.empty()) return std::string();
    std::string t = "These settings could not be read; their defaults are shown:";
    for (const SettingsLoadProblem& p : problems_)
        t += "\r\n" + p.section + " " + p.key + ": \"" + p.stored + "\" (default \"" + p.shown + "\")";
    t += "\r\n\"OK\" or \"Apply\" stores the values shown; \"Cancel\" leaves the settings as they are.";
    return t;
}

void SettingsModel::ChooseUnit(bool metric) {
    MORV_TRACE("Option1_Click");
    // Choosing the unit already in force must do nothing, or the lengths would be scaled a second
    // time.
    if (metric == v_.metric) return;
    std::string* texts[2] = {&v_.dxfCou, &v_.maxLen};
    for (std::size_t i = 0; i < 2; ++i) {
        std::string& text = *texts[i];
        UnitSwitch& last = unitSwitch_[i];
        // Switching straight back gives the text of before, not a number
        // that lost its last digit on the way.
        if (!last.after.empty() && text == last.after) {
            // Say "0.0003" became "0.00762" on going metric. Switching back with that text
            // untouched swaps the pair, so the box shows exactly "0.0003" again and "0.00762"
            // waits in before for the next switch. An edited text no longer equals after and is
            // converted afresh.
            std::swap(last.before, last.after);
            text = last.after;
            continue;
        }
        // A text that is not a number stays for the check to refuse.
        auto n = ParseNumber(text);
        if (!n) continue;
        last.before = text;
        // One inch is 25.4 mm: going metric turns "2" into "50.8", and going to inches turns
        // "50.8" into "2".
        text = ShownNumber(metric ? *n * 25.4 : *n / 25.4);
        last.after = text;
    }
    // Set even when a text could not be converted, so the unit changes while that text stays as
    // typed.
    v_.metric = metric;
}

// Each unit has its own round value; they are not conversions of each other, as 0.0003 * 25.4 is
// 0.00762 and not 0.01.
void SettingsModel::DefaultTolerance() { v_.dxfCou = v_.metric ? "0.01" : "0.0003"; }

void SettingsModel::DefaultViewColours() {
    MORV_TRACE("butDefaultColors_Click");
    // Changes v_ alone; the store and the view's colour globals follow in Save.
    for (std::size_t i = 0; i < kViewColourKeys.size(); ++i)
        v_.viewColour[i] = WholeOf(DefaultOf(kViewColourKeys[i].section, kViewColourKeys[i].key), 0, kMaxColour).value_or(0);
}

void SettingsModel::DefaultBackPlotColours() {
    for (std::size_t i = 0; i < kBackPlotColourKeys.size(); ++i)
        v_.backPlotColour[i] =
            WholeOf(DefaultOf(kBackPlotColourKeys[i].section, kBackPlotColourKeys[i].key), 0, kMaxColour).value_or(0);
}

std::optional<SettingsRefusal> SettingsModel::Check() const {
    struct NumberBox {
        const std::string& text;
        int page;
        const char* box;
        const char* field;
    };
    const NumberBox boxes[] = {
        {v_.dxfCou, spDXF, "txtDXFCOU", "The tolerance for discriminating open and closed chains (DXF page)"},
        {v_.maxAngle, sp4thAxis, "txtMaxAngle", "Max Angle (4th Axis page)"},
        {v_.maxLen, sp4thAxis, "txtMaxLen", "Max Length (4th Axis page)"},
    };
    // The first box that fails ends the check, in the order listed, and the refusal carries its
    // page and control name along with the message.
    for (const NumberBox& b : boxes) {
        auto n = ParseNumber(b.text);
        // Written as !(*n > 0) rather than *n <= 0 so that NaN is refused as well.
        if (!n || !(*n > 0))
            return SettingsRefusal{b.page, b.box, std::string(b.field) + " must be a number greater than zero."};
    }
    return std::nullopt;
}

std::optional<SettingsRefusal> SettingsModel::Save() {
    MORV_TRACE("UpdReg");
    // Has to stay ahead of the first write: a refusal then leaves the store untouched, with no
    // half-saved set of values.
    if (auto refused = Check()) return refused;
    ISettingsStore& s = store_;
    auto put = [&s](const char* key, const std::string& value) { s.SaveSetting(kOptions, key, value); };
    put("Metric", FlagText(v_.metric));
    put("Controller", std::to_string(v_.controller));
    put("Machpath", v_.machPath);
    put("MQDescType", v_.mqDesc == 1 ? "1" : "0");
    // Packs the switch and its choice into one value, the reverse of Load: off gives "0", choice 0
    // gives "1", choice 1 gives "2".
    put("Reload", !v_.reload ? "0" : v_.reloadChoice == 0 ? "1" : "2");
    put("AbsIJ", FlagText(v_.absIJ));
    put("CanG98", FlagText(v_.canG98));
    put("HomeStart", SwitchText(v_.homeStart));
    put("HomeEnd", SwitchText(v_.homeEnd));
    for (std::size_t i = 0; i < 4; ++i) put(kGblockKeys[i], v_.gblock[i]);
    for (std::size_t i = 0; i < kViewColourKeys.size(); ++i)
        s.SaveSetting(kViewColourKeys[i].section, kViewColourKeys[i].key, std::to_string(v_.viewColour[i]));
    // Reads back the colours just written, so it must follow the loop above; before it, the
    // globals would get the old colours.
    LoadViewColours(s);
    put("DXFCOU", StoredNumber(v_.dxfCou));
    put("DXFremove", SwitchText(v_.dxfRemove));
    put("DXFjoin", SwitchText(v_.dxfJoin));
    put("4thsetup", std::to_string(v_.rotSetup));
    put("4thMaxAng", StoredNumber(v_.maxAngle));
    put("4thMaxLen", StoredNumber(v_.maxLen));
    put("4thdir", v_.rotDir == 1 ? "1" : "0");
    put("CADbut", SwitchText(v_.cadBut));
    put("CADbutname", v_.cadName);
    put("CADbutpath", v_.cadPath);
    for (std::size_t i = 0; i < 7; ++i) {
        put(kClassKeys[0][i], v_.feedPct[i]);
        s.SaveSetting("Color", kClassKeys[0][i], std::to_string(v_.feedColour[i]));
    }
    for (std::size_t i = 0; i < 7; ++i) {
        put(kClassKeys[1][i], v_.speedPct[i]);
        s.SaveSetting("Color", kClassKeys[1][i], std::to_string(v_.speedColour[i]));
    }
    for (std::size_t i = 0; i < kBackPlotColourKeys.size(); ++i)
        s.SaveSetting(kBackPlotColourKeys[i].section, kBackPlotColourKeys[i].key,
                      std::to_string(v_.backPlotColour[i]));
    // Comes after "Metric" is written, so that the store already holds the chosen unit when the
    // constraint settings change theirs.
    ConstraintSettings(s).ChangeUnits();
    return std::nullopt;
}

}  // namespace morv
