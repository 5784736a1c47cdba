// The formula pass: structured ifs, variable definitions, formulas and
// block calls, worked out from left to right.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <list>

#include "core/globals.h"
#include "core/numtext.h"
#include "core/tracer.h"
#include "sdl/evaluator.h"
#include "sdl/result_codes.h"
#include "sdl/sdl_parser.h"
#include "sdl/sdl_scan.h"
#include "sdl/sdl_text.h"

namespace morv {

namespace {

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Replaces every occurrence of `name` that has no letter on either side
// (a variable S leaves SIN alone). Replaced text is not searched again.
// Returns whether anything was replaced.
bool ReplaceName(std::string& f, const std::string& name, const std::string& value) {
    if (name.empty()) return false;
    std::size_t p = f.find(name);
    if (p == std::string::npos) return false;
    std::string out;
    std::size_t from = 0;
    for (; p != std::string::npos; p = f.find(name, p)) {
        std::size_t after = p + name.size();
        bool alone = (p == 0 || !IsLetter(f[p - 1])) && (after >= f.size() || !IsLetter(f[after]));
        if (!alone) {
            ++p;
            continue;
        }
        out.append(f, from, p - from);
        out += value;
        from = p = after;
    }
    if (out.empty() && from == 0) return false;
    out.append(f, from, std::string::npos);
    f.swap(out);
    return true;
}

// Contains `name` where no letter stands on either side of it.
bool HoldsName(const std::string& text, const std::string& name) {
    std::string probe = text;
    return ReplaceName(probe, name, "");
}

// A value as the variable table keeps it: a decimal of up to 28
// significant digits and 28 decimals, without exponent or trailing zeros,
// "0." as "0" and ".5" as "0.5". Nothing for a text that is no number;
// `overflow` when the value is beyond the range of such decimals.
std::optional<std::string> DecimalText(std::string_view t, bool& overflow) {
    overflow = false;
    if (!FormulaNumber(t)) return std::nullopt;
    std::size_t i = 0;
    bool negative = false;
    if (t[i] == '+' || t[i] == '-') negative = t[i++] == '-';
    std::string digits;
    long point = -1;  // digits before the point
    for (; i < t.size() && (IsDigit(t[i]) || t[i] == '.'); ++i) {
        if (t[i] == '.') point = static_cast<long>(digits.size());
        else digits += t[i];
    }
    if (point < 0) point = static_cast<long>(digits.size());
    if (i < t.size()) {  // exponent
        long e = 0;
        bool eneg = false;
        ++i;
        if (t[i] == '+' || t[i] == '-') eneg = t[i++] == '-';
        for (; i < t.size(); ++i) e = std::min(e * 10 + (t[i] - '0'), 100000L);
        point += eneg ? -e : e;
    }
    std::size_t lead = digits.find_first_not_of('0');
    if (lead == std::string::npos) return std::string("0");
    digits.erase(0, lead);
    point -= static_cast<long>(lead);
    // value = 0.digits * 10^point
    const char* kMax = "79228162514264337593543950335";
    if (point > 29 || (point == 29 && digits.substr(0, 29) > kMax)) {
        overflow = true;
        return std::nullopt;
    }
    long keep = std::min<long>({static_cast<long>(digits.size()), 28, point + 28});
    if (keep < static_cast<long>(digits.size())) {
        if (keep < 0) return std::string("0");
        std::string rest = digits.substr(static_cast<std::size_t>(keep));
        digits.resize(static_cast<std::size_t>(keep));
        bool up = rest[0] > '5' || (rest[0] == '5' && (rest.find_first_not_of('0', 1) != std::string::npos ||
                                                       (!digits.empty() && (digits.back() - '0') % 2 == 1)));
        if (up) {
            long k = static_cast<long>(digits.size()) - 1;
            while (k >= 0 && digits[static_cast<std::size_t>(k)] == '9') digits[static_cast<std::size_t>(k--)] = '0';
            if (k >= 0) {
                ++digits[static_cast<std::size_t>(k)];
            } else {
                digits.insert(digits.begin(), '1');
                ++point;
            }
        }
    }
    std::string whole, frac;
    if (point <= 0) {
        frac = std::string(static_cast<std::size_t>(-point), '0') + digits;
    } else if (point >= static_cast<long>(digits.size())) {
        whole = digits + std::string(static_cast<std::size_t>(point) - digits.size(), '0');
    } else {
        whole = digits.substr(0, static_cast<std::size_t>(point));
        frac = digits.substr(static_cast<std::size_t>(point));
    }
    while (!frac.empty() && frac.back() == '0') frac.pop_back();
    if (whole.empty()) whole.assign(1, '0');
    if (whole == "0" && frac.empty()) return std::string("0");
    std::string out = negative ? "-" : "";
    out += whole;
    if (!frac.empty()) out += "." + frac;
    return out;
}

// The comparisons of a structured if, in the order they are looked for.
struct Comparison {
    const char* text;
    int kind;  // -2 <=, -1 <, 0 =, 1 >, 2 >=, 3 !=
};
constexpr Comparison kComparisons[] = {{"!=", 3}, {"<>", 3}, {"<=", -2}, {"=<", -2}, {">=", 2},
                                       {"=>", 2}, {"=", 0},  {"<", -1},  {">", 1}};

bool Compare(int kind, double a, double b) {
    switch (kind) {
        case -2: return a <= b;
        case -1: return a < b;
        case 0: return a == b;
        case 1: return a > b;
        case 2: return a >= b;
        default: return a != b;
    }
}

// What a group defines: the name of its variable (empty for a plain
// formula), or the fault of a definition without name or value.
struct Definition {
    int16_t code = sdlcode::Ok;
    std::string name;
};

// Turns a group "<...>" or "(...)" into the formula of its value, in place,
// and returns what it defines: "<A=5>" and "(A=5)" both become "(5)"
// defining A (the value of the second then stands in its place).
Definition DefinitionOf(std::string& group) {
    const std::size_t npos = std::string::npos;
    Definition d;
    const std::size_t eq = group.find('=');
    if (eq == npos) return d;
    if (eq <= 1) {
        d.code = sdlcode::MissingValueBefore;
        return d;
    }
    d.name = group.substr(1, eq - 1);
    const std::size_t eq2 = group.find('=', eq + 1);
    const std::string value = group.substr(eq + 1, eq2 == npos ? npos : eq2 - eq - 1);
    std::string bare = value;
    if (eq2 == npos) bare.pop_back();  // the group's closing bracket
    if (bare.empty()) {
        d.code = sdlcode::MissingValueAfter;
        return d;
    }
    group = group[0] == '(' ? Cat({"(", value}) : Cat({"(", bare, ")"});
    return d;
}

}  // namespace

const SdlVarTable& ShapeParser::Vars() const {
    sortedVars_.clear();
    for (const auto& [length, list] : varsByLength_)
        for (std::size_t i : list) sortedVars_.push_back(vars_[i]);
    return sortedVars_;
}

void ShapeParser::ClearVariables() {
    vars_.clear();
    varIndex_.clear();
    varsByLength_.clear();
}

void ShapeParser::PutVariables(std::string& f) const {
    // The names go in one after the other, longest first; each looks at what
    // the ones before it left. Names that do not stand in the text change
    // nothing, so of the many names of one length only those found in the
    // text are put in (again after every change, for the later ones).
    constexpr std::size_t kFew = 8;
    for (const auto& [length, list] : varsByLength_) {
        if (list.size() <= kFew) {
            for (std::size_t i : list) ReplaceName(f, vars_[i].name, vars_[i].value);
            continue;
        }
        std::size_t from = 0;  // creation index of the first name still to put in
        for (bool changed = true; changed;) {
            changed = false;
            std::vector<std::size_t> found;
            for (std::size_t p = 0; p + length <= f.size(); ++p) {
                auto it = varIndex_.find(std::string_view(f).substr(p, length));
                if (it != varIndex_.end() && it->second >= from) found.push_back(it->second);
            }
            std::sort(found.begin(), found.end());
            found.erase(std::unique(found.begin(), found.end()), found.end());
            for (std::size_t i : found) {
                if (ReplaceName(f, vars_[i].name, vars_[i].value)) {
                    from = i + 1;
                    changed = true;
                    break;
                }
            }
        }
    }
}

std::string ShapeParser::Solveit(std::string formula) const {
    MORV_TRACE("Solveit");
    PutVariables(formula);
    if (formula.find(ArgSep) != std::string::npos && formula.compare(1, 3, "LOG") != 0 &&
        formula.compare(1, 6, "ATANXY") != 0)
        return ErrorMarker(sdlcode::FormulaComma);
    std::string value = SolveMathString2(formula);
    if (value.empty()) value.assign(1, '0');
    return value;
}

int16_t ShapeParser::Define(const std::string& name, const std::string& value) {
    bool overflow = false;
    auto stored = DecimalText(value, overflow);
    if (!stored) return overflow ? sdlcode::FormulaFaultBase + err::Overflow : sdlcode::FormulaSyntax;
    if (HoldsName(*stored, name)) return sdlcode::VariableSelfReference;
    if (auto it = varIndex_.find(name); it != varIndex_.end()) vars_[it->second].value = *stored;
    if (name == "MV_TDIA") slot_.tdia = *stored;
    else if (name == "MV_ZDEPTH") slot_.zdepth = *stored;
    else if (name == "MV_ZSTEP") slot_.zstep = *stored;
    else if (name == "MV*ADD2MQ" || name == "MV*PBUTTON" || name == "MV*DRAWMAN") {
        double r = RoundHalfEven(ArgValue(*stored));
        if (!(r >= -2147483648.0 && r <= 2147483647.0)) return sdlcode::FormulaFaultBase + err::Overflow;
        int32_t n = static_cast<int32_t>(r);
        if (name == "MV*ADD2MQ") slot_.add2mq = n;
        else if (name == "MV*PBUTTON") slot_.pbutton = n;
        else slot_.drawman = n;
    }
    return sdlcode::Ok;
}

int16_t ShapeParser::ResolveIf(Scan& s, std::size_t p) {
    MORV_TRACE("ResolveIf");
    // Structures nested in this one are resolved first, innermost first;
    // each frame is one ":" whose semicolons are being counted. The text is
    // not rewritten while they are: each frame keeps its condition and
    // branches as lists of pieces of the text, and a resolved frame hands
    // the pieces of its chosen branch to the frame around it, so that deep
    // nesting costs no more than the length of the text. The whole
    // structure is replaced by what it comes to at the end.
    struct Piece {
        std::size_t from, to;
    };
    using Pieces = std::list<Piece>;
    struct Frame {
        Pieces part[3];  // condition, branch if true, branch if false
        int count = 0;   // semicolons so far
    };
    const std::string& text = s.text;
    auto join = [&](const Pieces& pieces) {
        std::string out;
        for (const Piece& q : pieces) out.append(text, q.from, q.to - q.from);
        return out;
    };
    std::vector<Frame> frames(1);
    std::size_t run = p + 1;  // start of the text not yet in a piece
    auto endRun = [&](std::size_t j) {
        Frame& f = frames.back();
        if (j > run) f.part[f.count].push_back(Piece{run, j});
        run = j + 1;
    };
    std::size_t j = p + 1;
    if (j >= text.size()) return sdlcode::IfComparison;  // nothing follows: the condition is empty
    for (;; ++j) {
        if (j >= text.size()) return sdlcode::IfStructure;
        const char c = text[j];
        if (c == ':') {
            endRun(j);
            frames.emplace_back();
            continue;
        }
        if (c != ';') continue;
        endRun(j);
        Frame& f = frames.back();
        if (++f.count < 3) continue;
        const std::string cond = join(f.part[0]);
        const Comparison* cmp = nullptr;
        for (const Comparison& k : kComparisons) {
            if (cond.find(k.text) != std::string::npos) {
                cmp = &k;
                break;
            }
        }
        if (!cmp) return sdlcode::IfComparison;
        const char first = cmp->text[0], last = cmp->text[std::strlen(cmp->text) - 1];
        std::string left = cond.substr(0, cond.find(first));
        std::size_t rs = cond.find(last) + 1;
        std::size_t re = cond.find(last, rs);
        std::string right = cond.substr(rs, re == std::string::npos ? std::string::npos : re - rs);
        double sides[2];
        std::string* texts[2] = {&left, &right};
        for (int k = 0; k < 2; ++k) {
            std::string& t = *texts[k];
            if (t.empty() || t[0] != '(') t = Cat({"(", t, ")"});
            std::string v = Solveit(t);
            if (auto code = MarkerCode(v)) return static_cast<int16_t>(*code);
            auto num = FormulaNumber(v);
            if (!num) return sdlcode::FormulaSyntax;
            sides[k] = *num;
        }
        Pieces branch = std::move(f.part[Compare(cmp->kind, sides[0], sides[1]) ? 1 : 2]);
        frames.pop_back();
        if (frames.empty()) {
            const std::ptrdiff_t shift = s.Splice(p, j + 1, join(branch));
            s.resume = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(p) + shift);
            return sdlcode::Ok;
        }
        Frame& outer = frames.back();
        outer.part[outer.count].splice(outer.part[outer.count].end(), branch);
    }
}

ShapeParser::GroupScan ShapeParser::NextGroup(Scan& s) {
    const std::size_t npos = std::string::npos;
    const std::string& text = s.text;
    bool quote = false, angle = false, paren = false;
    int depth = 0;
    s.groupStart = npos;
    std::size_t i = s.pos;
    while (i < text.size()) {
        const char c = text[i];
        if (quote) {
            if (c == '"') {
                --depth;
                quote = false;
            }
            ++i;
            continue;
        }
        if (c == ':') {
            s.Flush(s.groupStart == npos ? i : s.groupStart);
            if (int16_t r = ResolveIf(s, i)) return GroupScan{r};
            i = s.resume;
            continue;
        }
        if (c == '"') {
            ++depth;
            quote = true;
        } else if (c == '<' && !paren) {
            ++depth;
            angle = true;
            if (s.groupStart == npos) s.groupStart = i;
        } else if (c == '(' && !angle) {
            ++depth;
            paren = true;
            if (s.groupStart == npos) s.groupStart = i;
        } else if ((c == '>' && angle && !paren) || (c == ')' && paren && !angle)) {
            if (--depth == 0 && s.groupStart != npos) return GroupScan{sdlcode::Ok, sdlcode::Ok, i};
        } else if (c == 'R' && depth == 0) {
            s.Flush(i);
            if (int16_t r = ExpandCall(s, i)) return GroupScan{r};
            i = s.pos;
            continue;
        }
        ++i;
    }
    GroupScan end;
    if (depth > 0) end.unclosed = angle ? sdlcode::OpenDirective : (paren ? sdlcode::OpenParen : sdlcode::OpenQuote);
    return end;
}

bool ShapeParser::Aborted() { return ShapeRunAborted(hooks_); }

void ShapeParser::DeclareVariable(const std::string& name) {
    if (varIndex_.find(name) != varIndex_.end()) return;
    varIndex_.emplace(name, vars_.size());
    varsByLength_[name.size()].push_back(vars_.size());
    vars_.push_back(SdlVar{name, "0"});
}

int16_t ShapeParser::WorkOutGroup(Scan& s, std::size_t groupEnd) {
    const std::size_t start = s.groupStart;
    std::string group = s.text.substr(start, groupEnd - start + 1);
    const bool isParen = group[0] == '(';
    const Definition d = DefinitionOf(group);
    if (d.code != sdlcode::Ok) return d.code;
    const bool definition = !d.name.empty();
    if (definition) DeclareVariable(d.name);
    std::string value = Solveit(std::move(group));
    if (auto code = MarkerCode(value)) return static_cast<int16_t>(*code);
    if (definition) {
        if (int16_t r = Define(d.name, value)) return r;
    }
    if (SDLTraceOn) hooks_.window.ShowVars(Vars());
    s.Flush(start);
    if (isParen) s.out += value;
    s.pos = groupEnd + 1;
    return sdlcode::Ok;
}

int16_t ShapeParser::CalcParen(std::string& text) {
    MORV_TRACE("CalcParen");
    Scan s(text);
    s.out.reserve(text.size());
    regions_.clear();
    for (;;) {
        // Scan for the next group, working out ifs and block calls on the way.
        const GroupScan group = NextGroup(s);
        if (group.fault != sdlcode::Ok) return group.fault;
        if (Aborted()) return sdlcode::UserAbort;
        if (group.unclosed != sdlcode::Ok) return group.unclosed;
        if (group.end == std::string::npos) break;
        // A definition or formula: its value goes in its place.
        if (int16_t r = WorkOutGroup(s, group.end)) return r;
    }
    s.Flush(text.size());
    text.swap(s.out);
    return sdlcode::Ok;
}

}  // namespace morv
