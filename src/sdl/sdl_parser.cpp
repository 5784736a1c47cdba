#include "sdl/sdl_parser.h"

#include <array>
#include <cmath>

#include "core/globals.h"
#include "core/shared_state.h"
#include "core/tracer.h"
#include "sdl/result_codes.h"
#include "sdl/sdl_text.h"

namespace morv {

TokenList ShapeTokens;
bool SDLAbort = false;
bool SDLTraceOn = false;

bool ShapeRunAborted(const ParseHooks& hooks) {
    hooks.window.PumpEvents();
    if (!SDLAbort) return false;
    SDLAbort = false;
    return true;
}

namespace {
const SharedStateReset kParserReset(StateScope::Everything, [] {
    ShapeTokens.clear();
    SDLAbort = false;
    SDLTraceOn = false;
});
}  // namespace

const ParseHooks& UnwatchedParse() {
    static NoParseWindow none;
    static const ParseHooks hooks{none, nullptr};
    return hooks;
}

namespace {

// True while a parse runs; a second one started from inside a hook is
// refused rather than sharing the state of the first.
bool parseRunning = false;

struct RunningGuard {
    RunningGuard() { parseRunning = true; }
    ~RunningGuard() { parseRunning = false; }
    RunningGuard(const RunningGuard&) = delete;
    RunningGuard& operator=(const RunningGuard&) = delete;
};

bool InRange(std::string_view text, double lo, double hi) {
    double v = ArgValue(text);
    return v >= lo && v <= hi;
}

// The flag mark of J, W, C, V and T: the last character, else the first,
// is tested; only the one mark found is removed. `bang` and `at` are the
// flag values of "!" and "@" (0 when the mark is not recognised).
int TakeFlag(std::string_view& args, int bang, int at) {
    if (args.empty()) return 0;
    auto flagOf = [&](char c) { return c == '!' ? bang : (c == '@' ? at : 0); };
    if (int f = flagOf(args.back())) {
        args.remove_suffix(1);
        return f;
    }
    if (int f = flagOf(args.front())) {
        args.remove_prefix(1);
        return f;
    }
    return 0;
}

// What one check of a command's arguments looks for.
enum class Test : uint8_t {
    Empty,            // an empty text
    NotNumeric,       // anything but a plain decimal number
    OutsideTurn,      // a value outside -360 to 360
    OutsideAbsolute,  // a value outside 0 up to, not including, 360
    Zero,             // the value 0
    // The tangent line's centre distance (the argument tested) against its
    // radii (the first two arguments): the circles must not overlap.
    TooCloseOutside,  // second radius > 0: distance not above ||r1| - |r2||
    TooCloseInside,   // second radius <= 0: distance below |r1| + |r2|
};

struct ArgCheck {
    uint8_t arg;   // the argument tested, from 0
    uint8_t from;  // tested when at least this many arguments were given
    Test test;
    int16_t code;  // the result when the test finds a fault; Ok ends the list
};

// How a command's token is built.
enum class TokenForm : uint8_t {
    Point,     // code x ¬ y; with x alone no token (M, E)
    Args,      // code and the argument text (D, A)
    ArgsFlag,  // code, the argument text, ¬ and the flag (J, W, T)
    Curve,     // code, the flag, ¬, the side, ¬ and the argument text (C, V)
    Single,    // code and the one argument (H)
};

// What a command's token does to the slot's geometry flag.
enum class Geometry : uint8_t {
    Unchanged,
    Set,
    IfForward,  // set when the first argument is above 0, cleared otherwise
};

// The most arguments a command takes.
constexpr std::size_t kMostArgs = 4;

// The argument checks and the token of one command letter. The checks run
// in their order after the count test; the first that fails gives the
// result. With fewer arguments than the command needs, the prompt for the
// count given is the result.
struct CommandRule {
    char letter;
    std::string_view token;
    int bang, at;  // flag values of the marks "!" and "@"; 0: not a mark
    std::size_t maxArgs;
    int16_t tooMany;
    std::array<int16_t, 4> prompts;  // by the count given; Ok: enough
    std::array<ArgCheck, 9> checks;
    TokenForm form;
    Geometry geometry;
    std::string_view side = {};  // C and V: which side the curve bends to
};

using sdlcode::Ok;
constexpr auto NN = Test::NotNumeric;
constexpr auto Turn = Test::OutsideTurn;

// clang-format off
constexpr std::array<int16_t, 4> kCurvePrompts = {sdlcode::CurveEnterDistance, sdlcode::CurveEnterRadius};
constexpr std::array<ArgCheck, 9> kCurveChecks = {{
    {2, 3, NN, sdlcode::CurveHeadingNotNumeric},
    {2, 3, Turn, sdlcode::CurveHeadingRange},
    {1, 2, NN, sdlcode::CurveRadiusNotNumeric},
    {0, 1, NN, sdlcode::CurveDistanceNotNumeric}}};

constexpr CommandRule kRules[] = {
    {'M', "MOV", 0, 0, 2, sdlcode::MoveTooMany, {sdlcode::MoveEnterEnd},
     {{{1, 2, NN, sdlcode::MoveYNotNumeric},
       {0, 1, NN, sdlcode::MoveXNotNumeric}}},
     TokenForm::Point, Geometry::Unchanged},
    {'E', "LIN", 0, 0, 2, sdlcode::LineTooMany, {sdlcode::LineEnterEnd},
     {{{1, 2, NN, sdlcode::LineYNotNumeric},
       {0, 1, NN, sdlcode::LineXNotNumeric}}},
     TokenForm::Point, Geometry::Unchanged},
    {'D', "TRA", 0, 0, 2, sdlcode::DrawTooMany, {sdlcode::DrawEnterDistance},
     {{{1, 2, NN, sdlcode::DrawHeadingNotNumeric},
       {1, 2, Turn, sdlcode::DrawHeadingRange},
       {0, 1, NN, sdlcode::DrawDistanceNotNumeric}}},
     TokenForm::Args, Geometry::IfForward},
    {'J', "JHS", 2, 1, 2, sdlcode::JumpTooMany, {sdlcode::JumpEnterDistance},
     {{{1, 2, NN, sdlcode::JumpHeadingNotNumeric},
       {1, 2, Turn, sdlcode::JumpHeadingRange},
       {0, 1, NN, sdlcode::JumpDistanceNotNumeric}}},
     TokenForm::ArgsFlag, Geometry::Unchanged},
    {'A', "ARC", 0, 0, 3, sdlcode::ArcTooMany, {sdlcode::ArcEnterDegrees, sdlcode::ArcEnterRadius},
     {{{2, 3, NN, sdlcode::ArcHeadingNotNumeric},
       {2, 3, Turn, sdlcode::ArcHeadingRange},
       {1, 2, NN, sdlcode::ArcRadiusNotNumeric},
       {0, 1, NN, sdlcode::ArcDegreesNotNumeric},
       {0, 1, Turn, sdlcode::ArcDegreesRange},
       {0, 1, Test::Zero, sdlcode::ArcDegreesZero}}},
     TokenForm::Args, Geometry::Set},
    {'W', "WHS", 2, 1, 3, sdlcode::WarpTooMany, {sdlcode::WarpEnterDegrees, sdlcode::WarpEnterRadius},
     {{{2, 3, NN, sdlcode::WarpHeadingNotNumeric},
       {2, 3, Turn, sdlcode::WarpHeadingRange},
       {1, 2, NN, sdlcode::WarpRadiusNotNumeric},
       {0, 1, NN, sdlcode::WarpDegreesNotNumeric},
       {0, 1, Turn, sdlcode::WarpDegreesRange},
       {0, 1, Test::Zero, sdlcode::WarpDegreesZero}}},
     TokenForm::ArgsFlag, Geometry::Unchanged},
    // C and V differ only in the side the curve bends to.
    {'C', "CRV", 1, 0, 3, sdlcode::CurveTooMany, kCurvePrompts, kCurveChecks, TokenForm::Curve, Geometry::Set, "-1"},
    {'V', "CRV", 1, 0, 3, sdlcode::CurveTooMany, kCurvePrompts, kCurveChecks, TokenForm::Curve, Geometry::Set, "1"},
    // T prompts for the argument being typed, and tests the distance
    // against the radii before it tests the radii.
    {'T', "TLN", 1, 2, 4, sdlcode::TangentTooMany,
     {sdlcode::TangentEnterRadius1, sdlcode::TangentEnterRadius1, sdlcode::TangentEnterRadius2,
      sdlcode::TangentEnterHeading},
     {{{3, 4, Test::Empty, sdlcode::TangentEnterDistance},
       {3, 4, NN, sdlcode::TangentDistanceNotNumeric},
       {3, 4, Test::TooCloseOutside, sdlcode::TangentDistanceBelowDifference},
       {3, 4, Test::TooCloseInside, sdlcode::TangentDistanceBelowSum},
       {2, 4, NN, sdlcode::TangentHeadingNotNumeric},
       {1, 3, NN, sdlcode::TangentRadius2NotNumeric},
       {1, 3, Test::Zero, sdlcode::TangentRadius2Zero},
       {0, 1, NN, sdlcode::TangentRadius1NotNumeric},
       {0, 1, Test::Zero, sdlcode::TangentRadius1Zero}}},
     TokenForm::ArgsFlag, Geometry::Set},
    {'H', "HED", 0, 0, 1, sdlcode::HeadingTooMany, {sdlcode::HeadingEnter},
     {{{0, 1, NN, sdlcode::HeadingNotNumeric},
       {0, 1, Turn, sdlcode::HeadingRange}}},
     TokenForm::Single, Geometry::Unchanged},
};

// H=heading: the heading counted from +X.
constexpr CommandRule kAbsoluteHeading =
    {'H', "ABS", 0, 0, 1, sdlcode::HeadingTooMany, {sdlcode::HeadingEnter},
     {{{0, 1, NN, sdlcode::HeadingNotNumeric},
       {0, 1, Test::OutsideAbsolute, sdlcode::AbsHeadingRange}}},
     TokenForm::Single, Geometry::Unchanged};
// clang-format on

// Every check tests an argument that the count it is tested from holds,
// and the prompts stop below the count a command takes.
constexpr bool WellFormed(const CommandRule& rule) {
    for (const ArgCheck& c : rule.checks)
        if (c.code != Ok && (c.from <= c.arg || c.from > rule.maxArgs)) return false;
    if (rule.maxArgs > kMostArgs) return false;
    for (std::size_t n = rule.maxArgs; n < rule.prompts.size(); ++n)
        if (rule.prompts[n] != Ok) return false;
    return true;
}
constexpr bool AllWellFormed() {
    for (const CommandRule& rule : kRules)
        if (!WellFormed(rule)) return false;
    return WellFormed(kAbsoluteHeading);
}
static_assert(AllWellFormed(), "a command's checks look past the arguments it takes");

// Of each letter A..Z the place of its rule in kRules, -1 for none.
constexpr std::array<int8_t, 26> kRuleOfLetter = [] {
    std::array<int8_t, 26> index{};
    index.fill(-1);
    for (std::size_t i = 0; i < std::size(kRules); ++i)
        index[static_cast<std::size_t>(kRules[i].letter - 'A')] = static_cast<int8_t>(i);
    return index;
}();

const CommandRule* RuleOf(char letter) {
    if (letter < 'A' || letter > 'Z') return nullptr;
    const int8_t i = kRuleOfLetter[static_cast<std::size_t>(letter - 'A')];
    return i < 0 ? nullptr : &kRules[static_cast<std::size_t>(i)];
}

// The arguments of a command: its text after the letter split at ArgSep.
// The first pieces are kept, as many as any command takes; `count` counts
// them all.
struct Arguments {
    std::array<std::string_view, kMostArgs> pieces;
    std::size_t count = 0;

    std::size_t size() const { return count; }
    bool empty() const { return count == 0; }
    std::string_view& operator[](std::size_t i) { return pieces[i]; }
    std::string_view operator[](std::size_t i) const { return pieces[i]; }
};

Arguments SplitCommandArgs(std::string_view text) {
    Arguments a;
    ForEachPiece(text, ArgSep, [&a](std::string_view piece) {
        if (a.count < a.pieces.size()) a.pieces[a.count] = piece;
        ++a.count;
    });
    return a;
}

bool Fails(Test test, std::string_view arg, const Arguments& all) {
    switch (test) {
        case Test::Empty: return arg.empty();
        case Test::NotNumeric: return !IsNumericArg(arg);
        case Test::OutsideTurn: return !InRange(arg, -360, 360);
        case Test::OutsideAbsolute: {
            const double v = ArgValue(arg);
            return v < 0 || v >= 360;
        }
        case Test::Zero: return ArgValue(arg) == 0;
        case Test::TooCloseOutside:
        case Test::TooCloseInside: {
            // The radii are read before they are tested: a text that is no
            // number counts as its leading number.
            const double r1 = ArgValue(all[0]), r2 = ArgValue(all[1]), d = ArgValue(arg);
            if (r2 > 0) return test == Test::TooCloseOutside && !(d > std::fabs(std::fabs(r1) - std::fabs(r2)));
            return test == Test::TooCloseInside && !(d >= std::fabs(r1) + std::fabs(r2));
        }
    }
    return false;
}

// The result of a command's argument checks: Ok when its token may be built.
int16_t CheckArguments(const CommandRule& rule, const Arguments& a) {
    const std::size_t n = a.size();
    if (n > rule.maxArgs) return rule.tooMany;
    for (const ArgCheck& c : rule.checks) {
        if (c.code == Ok) break;
        if (n >= c.from && Fails(c.test, a[c.arg], a)) return c.code;
    }
    if (n < rule.prompts.size()) return rule.prompts[n];
    return Ok;
}

// A flag (0, 1 or 2) as the digit that stands for it in a token.
std::string_view FlagDigit(int flag) {
    static constexpr std::string_view kDigits = "012";
    return kDigits.substr(static_cast<std::size_t>(flag), 1);
}

// The token of a command whose arguments passed.
std::string TokenText(const CommandRule& rule, std::string_view args, const Arguments& a, int flag) {
    switch (rule.form) {
        case TokenForm::Point: return Cat({rule.token, a[0], ArgSep, a[1]});
        case TokenForm::Args: return Cat({rule.token, args});
        case TokenForm::ArgsFlag: return Cat({rule.token, args, ArgSep, FlagDigit(flag)});
        case TokenForm::Curve: return Cat({rule.token, FlagDigit(flag), ArgSep, rule.side, ArgSep, args});
        case TokenForm::Single: return Cat({rule.token, a[0]});
    }
    return {};
}

}  // namespace

ShapeParser::ShapeParser(ShapeSlot& slot, TokenList& tokens, const ParseHooks& hooks, const ParseLimits& limits)
    : slot_(slot), tokens_(tokens), hooks_(hooks), limits_(limits) {}

const std::string& ShapeParser::Block(int number) const {
    static const std::string none;
    if (number < 0 || number >= static_cast<int>(blocks_.size())) return none;
    return blocks_[static_cast<std::size_t>(number)].body;
}

int16_t ShapeParser::Parse(std::string_view source) {
    MORV_TRACE("ParseShape");
    for (auto& b : blocks_) b = BlockEntry{};
    nextBlock_ = 10;
    ClearVariables();
    regions_.clear();
    expansions_ = 0;
    inserts_ = 0;
    insertedBytes_ = 0;
    insertTails_.clear();
    std::string text = CleanShape(source);
    int16_t result = ExpandBlocks(text);
    if (result == sdlcode::Ok) result = CalcParen(text);
    if (result != sdlcode::Ok) return result;
    return ReadCommands(std::move(text));
}

int16_t ShapeParser::InsShapeArray(std::string token) {
    MORV_TRACE("InsShapeArray");
    tokens_.push_back(std::move(token));
    slot_.active = true;
    return sdlcode::Ok;
}

int16_t ShapeParser::ReadCommands(std::string text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t j = CommandEnd(text, i);
        std::string command = text.substr(i, j - i);
        i = j;
        if (command[0] == 'I') {
            std::string rest = text.substr(i);
            if (int16_t r = LibraryInsert(std::move(command), rest)) return r;
            text = std::move(rest);
            i = 0;
            continue;
        }
        if (int16_t r = Command(command)) return r;
    }
    return sdlcode::Ok;
}

int16_t ShapeParser::LibraryInsert(std::string command, std::string& rest) {
    std::string text = command.substr(1);
    if (text.empty() || text[0] != '"') return sdlcode::InsertNotQuoted;
    text.erase(0, 1);
    if (!text.empty() && text.back() == '"') text.pop_back();
    std::size_t q = text.find('"');
    std::string name = text.substr(0, q);
    double scale = 1;
    if (q != std::string::npos) {
        std::string_view s = std::string_view(text).substr(q + 1);
        if (s.compare(0, ArgSep.size(), ArgSep) == 0) s.remove_prefix(ArgSep.size());
        if (!IsNumericArg(s)) return sdlcode::InsertScaleNotNumeric;
        scale = ArgValue(s);
    } else if (name.empty()) {
        return sdlcode::InsertEnterName;
    }
    if (!hooks_.library) return sdlcode::InsertNotFound;
    // An insert whose text is still being read when this command comes
    // holds it: a shape that inserts itself nests without end.
    while (!insertTails_.empty() && insertTails_.back() > rest.size()) insertTails_.pop_back();
    if (static_cast<int>(insertTails_.size()) >= limits_.maxInsertDepth) return sdlcode::InsertNotValid;
    if (++inserts_ > limits_.maxInserts) return sdlcode::InsertNotValid;
    std::string inserted;
    if (int16_t r = hooks_.library->InsertText(name, scale, inserted)) return r;
    if (static_cast<int64_t>(inserted.size() + rest.size()) > limits_.maxTextBytes) return sdlcode::InsertNotValid;
    // Every insert's text is read in turn, nested ones too: all of it
    // together is held to the bound of one program's text, or a short shape
    // that inserts itself, holding a large repeat, is read over and over
    // (64 levels of 9 MB took minutes and gigabytes).
    insertedBytes_ += static_cast<int64_t>(inserted.size());
    if (insertedBytes_ > limits_.maxTextBytes) return sdlcode::ExpandsTooFar;
    insertTails_.push_back(rest.size());
    rest.insert(0, inserted);
    return sdlcode::Ok;
}

int16_t ShapeParser::Command(std::string_view command) {
    const char letter = command[0];
    const CommandRule* rule = RuleOf(letter);
    if (!rule) return SignCommand(letter);
    // The flag mark comes off before the text is split into arguments.
    std::string_view args = command.substr(1);
    const int flag = TakeFlag(args, rule->bang, rule->at);
    Arguments a = SplitCommandArgs(args);
    if (letter == 'H' && !a.empty() && !a[0].empty() && a[0][0] == '=') {
        a[0].remove_prefix(1);
        rule = &kAbsoluteHeading;
    }
    if (int16_t r = CheckArguments(*rule, a)) return r;
    if (rule->form == TokenForm::Point && a.size() < 2) return sdlcode::Ok;  // M and E with x alone
    switch (rule->geometry) {
        case Geometry::Unchanged: break;
        case Geometry::Set: slot_.hasgeom = true; break;
        case Geometry::IfForward: slot_.hasgeom = ArgValue(a[0]) > 0; break;
    }
    return InsShapeArray(TokenText(*rule, args, a, flag));
}

int16_t ShapeParser::SignCommand(char sign) {
    switch (sign) {
        case '&': return InsShapeArray("&  ");
        case '%': return InsShapeArray("%  0");
        case '^': return InsShapeArray("^  0");
        case 'B':
        case 'N': return sdlcode::Ok;  // their blocks were taken out before
        default: return sdlcode::NotACommand;
    }
}

int16_t ParseShape(std::string_view text, ShapeSlot& slot, TokenList& tokens, const ParseHooks& hooks,
                   const ParseLimits& limits) {
    if (parseRunning) return sdlcode::ParseBusy;
    RunningGuard guard;
    ShapeParser parser(slot, tokens, hooks, limits);
    return parser.Parse(text);
}

int16_t ParseShape(std::string_view text, int slot) {
    if (slot < 0 || slot >= kSlotCount) Fail(err::SubscriptOutOfRange, "Subscript out of range");
    return ParseShape(text, ShapeSlots[static_cast<std::size_t>(slot)], ShapeTokens);
}

}  // namespace morv
