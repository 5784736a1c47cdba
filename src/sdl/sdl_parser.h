#pragma once
// The shape-language parser: a typed shape program in, command tokens out.
//
// A parse runs four passes over the text: cleaning (comments, blanks, upper
// case, ArgSep), taking out the blocks (B, N and inline R blocks), the
// formula pass (structured ifs, variable definitions, formulas and block
// calls, leaving literal numbers only) and the command loop, which checks
// each command and appends its token. The first failure ends the parse with
// its result code (sdl/result_codes.h); 0 means valid.
//
// Token format: a three-letter code followed by the arguments joined by
// ArgSep, numbers as they stood in the program after the formula pass:
//   M x,y -> "MOV" x ¬ y          E x,y -> "LIN" x ¬ y
//   D d[,h] -> "TRA" d [¬ h]      J d[,h] -> "JHS" d [¬ h] ¬ flag
//   A deg,r[,h] -> "ARC" ...      W deg,r[,h] -> "WHS" deg ¬ r [¬ h] ¬ flag
//   C d,o[,h] -> "CRV" flag ¬ -1 ¬ d ¬ o [¬ h]   (V: "CRV" flag ¬ 1 ¬ ...)
//   T r1,r2,h,d -> "TLN" r1 ¬ r2 ¬ h ¬ d ¬ flag
//   H h -> "HED" h                H=h -> "ABS" h
//   & -> "&  "    % -> "%  0"    ^ -> "^  0"
// (¬ is ArgSep.) Flags: J and W 1 "@", 2 "!"; T 1 "!", 2 "@"; C and V 1 "!".
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/records.h"

namespace morv {

using TokenList = std::vector<std::string>;

// The tokens of the last parse that ParseShape(text, slot index) ran.
extern TokenList ShapeTokens;

// Set by the program editor when Esc is released, cleared by any other key;
// the formula pass aborts with code 194 when it finds it set, and clears it.
extern bool SDLAbort;
// True while the variable trace window is shown.
extern bool SDLTraceOn;

// One variable of a parse: its name and its value as a decimal text.
struct SdlVar {
    std::string name;
    std::string value;
    bool operator==(const SdlVar&) const = default;
};
// Longest names first; names of equal length in the order of creation.
using SdlVarTable = std::vector<SdlVar>;

// The shape library as the I command sees it.
class IShapeLibrary {
public:
    virtual ~IShapeLibrary() = default;
    // The program text to read in place of I"name"[,scale]: the library
    // shape's text cleaned, converted to the system's units, with its blocks
    // expanded and scaled by `scale`. Returns 0, or the code of the failure
    // (102 name not in the library, 105 library shape not valid).
    virtual int16_t InsertText(const std::string& name, double scale, std::string& text) = 0;
};

// What a parse asks of the window it runs for.
class IParseWindow {
public:
    virtual ~IParseWindow() = default;
    // Called once per group of the formula pass: the window runs its
    // pending events, where a released Esc sets SDLAbort and so stops the
    // parse.
    virtual void PumpEvents() = 0;
    // Called with the variables after every group while SDLTraceOn is set.
    virtual void ShowVars(const SdlVarTable& vars) = 0;
};

// The window of a parse that nobody watches (a project being read, a
// check, the tools): no events to run and no trace to show.
class NoParseWindow final : public IParseWindow {
public:
    void PumpEvents() override {}
    void ShowVars(const SdlVarTable&) override {}
};

// What a parse may call out to.
struct ParseHooks {
    IParseWindow& window;
    // The library for the I command; without one every name is unknown (102).
    IShapeLibrary* library = nullptr;
};

// The hooks of a parse that no window watches and that has no library.
const ParseHooks& UnwatchedParse();

// Bounds that keep a runaway program (blocks calling each other, counts
// that never run down, inserts inserting themselves) from expanding
// without end.
struct ParseLimits {
    int maxCallDepth = 1000;          // nested block calls
    int64_t maxExpansions = 100000;   // block calls expanded in one parse
    int64_t maxTextBytes = 16 << 20;  // program text while it is expanded
    int maxInserts = 1000;            // library inserts in one parse
    int maxInsertDepth = 64;          // library inserts inside inserted text
};

// Lets the user interface run its pending events through the hooks' window;
// true when the user asked to stop since (SDLAbort, which this clears).
bool ShapeRunAborted(const ParseHooks& hooks);

// Parses a shape program for a slot, appending the tokens to `tokens` and
// writing the slot fields a parse sets (active, hasgeom and the reserved
// names' fields). A parse started while another runs (from inside a hook)
// is refused with code 193.
int16_t ParseShape(std::string_view text, ShapeSlot& slot, TokenList& tokens,
                   const ParseHooks& hooks = UnwatchedParse(), const ParseLimits& limits = {});

// The same for ShapeSlots[slot] and ShapeTokens, unwatched.
int16_t ParseShape(std::string_view text, int slot);

// One parse. Its state (block store, variables) lives in the object; the
// passes are public so they can be driven one at a time.
class ShapeParser {
public:
    ShapeParser(ShapeSlot& slot, TokenList& tokens, const ParseHooks& hooks = UnwatchedParse(),
                const ParseLimits& limits = {});

    // The whole parse: clean, take out blocks, formulas, commands.
    int16_t Parse(std::string_view text);

    // Takes the B, N and inline R blocks out of a cleaned text into the
    // block store, leaving block calls in their place.
    int16_t ExpandBlocks(std::string& text);
    // One block text, from its letter to the end of its count.
    int16_t ProcBlock(std::string& block);
    // Works out ifs, definitions, formulas and block calls.
    int16_t CalcParen(std::string& text);
    // Puts the variables' values into a formula (with its parentheses) and
    // evaluates it.
    std::string Solveit(std::string formula) const;
    // The command loop over a text that holds literal numbers only.
    int16_t ReadCommands(std::string text);

    // The variables, longest name first (equal lengths in creation order).
    const SdlVarTable& Vars() const;
    // The body stored under a block number, 0..100 (empty: not defined).
    const std::string& Block(int number) const;
    int NextBlock() const { return nextBlock_; }

private:
    enum class BlockKind : uint8_t { None, B, N, Inline };
    struct BlockEntry {
        std::string body;
        BlockKind kind = BlockKind::None;
    };
    // A block call being read by the formula pass: the expansion ends where
    // `tail` bytes are left of the text.
    struct Region {
        std::size_t tail;
        int block;
        bool loop;  // a counting-down expansion that ends with its own call
    };
    struct Scan;
    // What the formula pass's scan for the next group found.
    struct GroupScan {
        int16_t fault = 0;                    // the code of an if or block call that failed on the way
        int16_t unclosed = 0;                 // the code of a "<", "(" or quote left open
        std::size_t end = std::string::npos;  // the group's closing bracket; npos: none left
    };

    // Copies the text up to the next group "<...>" or "(...)" to the output,
    // working out ifs and block calls on the way.
    GroupScan NextGroup(Scan& s);
    // Lets the user interface run; true when it asked to abort (Esc).
    bool Aborted();
    void DeclareVariable(const std::string& name);
    // Evaluates the group that ends at groupEnd, defines its variable and
    // puts a formula's value in its place.
    int16_t WorkOutGroup(Scan& s, std::size_t groupEnd);
    int16_t ResolveIf(Scan& s, std::size_t p);
    int16_t ExpandCall(Scan& s, std::size_t r);
    int16_t Define(const std::string& name, const std::string& value);
    int16_t InsShapeArray(std::string token);
    int16_t LibraryInsert(std::string command, std::string& rest);
    // Checks one command's arguments and appends its token.
    int16_t Command(std::string_view command);
    // The commands of a sign (&, %, ^) and the letters B and N, which take
    // no arguments; a character that starts no command is refused.
    int16_t SignCommand(char sign);
    int16_t BlockFailCode(int number) const;

    // Puts the variables' values into a text, each name in Vars() order.
    void PutVariables(std::string& text) const;
    void ClearVariables();

    // Looks names up by a view of their text.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };

    ShapeSlot& slot_;
    TokenList& tokens_;
    ParseHooks hooks_;
    ParseLimits limits_;
    std::array<BlockEntry, 101> blocks_;
    int nextBlock_ = 10;
    // The variables in creation order, found by name and grouped by the
    // length of their names (longest first), so that a program of many
    // variables takes time in proportion to its length.
    std::vector<SdlVar> vars_;
    std::unordered_map<std::string, std::size_t, NameHash, std::equal_to<>> varIndex_;
    std::map<std::size_t, std::vector<std::size_t>, std::greater<>> varsByLength_;
    mutable SdlVarTable sortedVars_;
    std::vector<Region> regions_;
    int64_t expansions_ = 0;
    int inserts_ = 0;
    // Bytes of library text inserted so far (each nested insert reads its
    // own copy again).
    int64_t insertedBytes_ = 0;
    // Of each insert being read: how much of the text followed it.
    std::vector<std::size_t> insertTails_;
};

}  // namespace morv
