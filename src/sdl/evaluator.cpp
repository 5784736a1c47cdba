#include "sdl/evaluator.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/globals.h"
#include "core/math_functions.h"
#include "core/numtext.h"
#include "core/tracer.h"
#include "sdl/result_codes.h"

namespace morv {

namespace {

// A run-time fault of the evaluator, carrying its fault number.
struct EvalFault {
    int number;
};

// The argument separator inside the evaluator: ArgSep (two bytes of UTF-8)
// is read as this one character.
constexpr char kArg = '\x1f';

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsAlphaChar(char c) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return c >= 'A' && c <= '[';
}

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

double Finite(double v) {
    if (std::isnan(v)) throw EvalFault{err::InvalidArgument};
    if (std::isinf(v)) throw EvalFault{err::Overflow};
    return v;
}

double Number(std::string_view text) {
    auto v = FormulaNumber(text);
    if (!v) throw EvalFault{err::TypeMismatch};
    return *v;
}

double Divide(double a, double b) {
    if (b == 0) throw EvalFault{a == 0 ? err::Overflow : err::DivisionByZero};
    return Finite(a / b);
}

// A whole number written without an exponent.
std::string WholeText(double x) { return FixedText(x, 0, true); }

// The general form: up to 15 significant digits.
std::string GeneralForm(double x) { return NumText(x); }

double Power(double a, double b) {
    if (a < 0 && b != std::floor(b)) throw EvalFault{err::InvalidArgument};
    if (a == 0 && b < 0) throw EvalFault{err::DivisionByZero};
    return Finite(std::pow(a, b));
}

double Remainder(double a, double b) {
    double ra = std::nearbyint(a), rb = std::nearbyint(b);
    if (!(ra >= -2147483648.0 && ra <= 2147483647.0) || !(rb >= -2147483648.0 && rb <= 2147483647.0))
        throw EvalFault{err::Overflow};
    int64_t ia = static_cast<int64_t>(ra), ib = static_cast<int64_t>(rb);
    if (ib == 0) throw EvalFault{err::DivisionByZero};
    return static_cast<double>(ia % ib);
}

// Applies a product-level operator; false when op is none of them.
bool Apply(char op, std::string_view left, std::string_view right, double& out) {
    switch (op) {
        case '*': out = Finite(Number(left) * Number(right)); return true;
        case '/': out = Divide(Number(left), Number(right)); return true;
        case '^': out = Power(Number(left), Number(right)); return true;
        case '%': out = Remainder(Number(left), Number(right)); return true;
        default: return false;
    }
}

// Reads a formula without parentheses: products, powers and remainders
// from left to right as they are read, then sums and differences.
std::string ReadTerms(std::string_view s) {
    const char alt = AltSep.empty() ? ',' : AltSep[0];
    // Kept between calls: formulas are evaluated by the thousand.
    thread_local std::vector<std::string> terms;
    thread_local std::vector<char> ops;  // operator after each term, 0 while none
    thread_local std::string num;
    std::size_t nt = 1;  // terms in use
    auto openTerm = [&] {
        if (terms.size() < nt + 1) terms.resize(nt + 1);
        if (ops.size() < nt + 1) ops.resize(nt + 1);
        terms[nt].clear();
        ops[nt] = 0;
        ++nt;
    };
    nt = 0;
    openTerm();
    num.clear();
    bool point = false;
    for (char c : s) {
        if (c == '.') {
            if (point) return ErrorMarker(sdlcode::FormulaDecimal);
            point = true;
            num += c;
            continue;
        }
        if (IsDigit(c)) {
            num += c;
            continue;
        }
        if (c == ' ' || IsAlphaChar(c)) continue;
        if (num.empty()) {
            if (c != '-') return "Syntax error";
            num += c;
            continue;
        }
        std::string& term = terms[nt - 1];
        char& op = ops[nt - 1];
        bool opens = c == '+' || c == '-';
        if (op == 0) {
            term = num;
        } else {
            double v;
            if (Apply(op, term, num, v)) term = GeneralForm(v);
            opens = opens || c == alt;
        }
        op = c;
        if (opens) openTerm();
        num.clear();
        point = false;
    }
    if (num.empty() || num == "-") return ErrorMarker(sdlcode::FormulaNonNumeric);
    {
        std::string& term = terms[nt - 1];
        const char op = ops[nt - 1];
        double v;
        if (Apply(op, term, num, v)) term = FixedForm(v);
        else term = num;
    }
    std::size_t cut = 0;
    for (std::size_t i = 1; i < nt; ++i) {
        const char op = ops[i - 1];
        const std::string& prev = terms[i - 1];
        if (op == '+' || op == '-') {
            double a = Number(std::string_view(prev).substr(cut)), b = Number(terms[i]);
            double r = Finite(op == '+' ? a + b : a - b);
            std::string sum = prev.substr(0, cut);
            sum += FixedForm(r);
            terms[i].swap(sum);
        } else {  // AltSep
            std::string joined = prev;
            joined += alt;
            joined += terms[i];
            terms[i].swap(joined);
            cut = terms[i].rfind(alt) + 1;
        }
    }
    return terms[nt - 1];
}

// Reads a formula without parentheses. The two arguments of a two-argument
// function are read each as a formula of its own and come back as the pair
// "a,b"; more than two arguments are refused.
std::string ReadFormula(std::string_view s) {
    const std::size_t sep = s.find(kArg);
    if (sep == std::string_view::npos) return ReadTerms(s);
    if (s.find(kArg, sep + 1) != std::string_view::npos) return ErrorMarker(sdlcode::FormulaNonNumeric);
    std::string a = ReadTerms(s.substr(0, sep));
    if (!FormulaNumber(a)) return a.compare(0, 3, "+++") == 0 ? a : ErrorMarker(sdlcode::FormulaNonNumeric);
    std::string b = ReadTerms(s.substr(sep + 1));
    if (!FormulaNumber(b)) return b.compare(0, 3, "+++") == 0 ? b : ErrorMarker(sdlcode::FormulaNonNumeric);
    a += ',';
    a += b;
    return a;
}

// One level of parentheses being evaluated.
struct Frame {
    std::string out;       // the level's text with inner groups replaced
    std::string function;  // pending function name, empty when none
    std::size_t close;     // position of the level's ")" in the source
};

// The formula as the frames read it: PI() gets an argument and ArgSep is
// read as one character. Kept between calls with its buffer.
const std::string& ReadableSource(std::string_view formula) {
    thread_local std::string src;
    src.clear();
    const std::string& argSep = ArgSep;
    const char sep0 = argSep.empty() ? '\0' : argSep[0];
    for (std::size_t i = 0; i < formula.size();) {
        const char c = formula[i];
        if (c != 'P' && c != sep0 && c != kArg) {
            src += c;
            ++i;
        } else if (formula.compare(i, 4, "PI()") == 0) {
            src += "PI(0)";
            i += 4;
        } else if (!argSep.empty() && formula.compare(i, argSep.size(), argSep) == 0) {
            src += kArg;
            i += argSep.size();
        } else {
            src += formula[i] == kArg ? '?' : formula[i];
            ++i;
        }
    }
    return src;
}

// Of every "(" the position of its ")", npos when it has none. Kept between
// calls with its buffer.
const std::vector<std::size_t>& MatchingParens(const std::string& src) {
    const std::size_t npos = std::string::npos;
    thread_local std::vector<std::size_t> match;
    thread_local std::vector<std::size_t> open;
    match.assign(src.size(), npos);
    open.clear();
    for (std::size_t i = 0; i < src.size(); ++i) {
        if (src[i] == '(') {
            open.push_back(i);
        } else if (src[i] == ')' && !open.empty()) {
            match[open.back()] = i;
            open.pop_back();
        }
    }
    return match;
}

bool IsMarker(const std::string& value) {
    return value.size() >= 3 && value[0] == '+' && value[1] == '+' && value[2] == '+';
}

// The value of a level whose ")" has been reached: its formula, through its
// function if a name stood before its "(".
std::string FrameValue(const Frame& f) {
    std::string value = ReadFormula(f.out);
    if (!f.function.empty() && !IsMarker(value)) value = SolveFxnByName(f.function, value);
    return value;
}

// Where the name of a function ends the text in front of a "(": its start,
// npos when none does. A number there is multiplied with the level opened.
std::size_t FunctionBefore(std::string& out) {
    const std::size_t npos = std::string::npos;
    if (out.empty()) return npos;
    const char before = out.back();
    if (IsDigit(before)) {
        out += '*';
        return npos;
    }
    if (!IsAlphaChar(before)) return npos;
    std::size_t start = out.size();
    while (start > 0 && IsAlphaChar(out[start - 1])) --start;
    return start;
}

// Evaluates the source level by level: each "(" opens a frame that its ")"
// closes, handing its value to the frame around it.
std::string EvaluateLevels(const std::string& src, const std::vector<std::size_t>& match) {
    const std::size_t npos = std::string::npos;
    // Frames are kept between calls with their buffers; `depth` are in use.
    thread_local std::vector<Frame> frames;
    std::size_t depth = 0;
    auto push = [&](std::size_t close) -> Frame& {
        if (frames.size() <= depth) frames.resize(depth + 1);
        Frame& f = frames[depth++];
        f.out.clear();
        f.function.clear();
        f.close = close;
        return f;
    };
    push(src.size());
    std::size_t i = 0;
    for (;;) {
        Frame& f = frames[depth - 1];
        if (i == f.close) {
            std::string value = FrameValue(f);
            if (depth == 1 || IsMarker(value)) return value;
            --depth;
            Frame& parent = frames[depth - 1];
            parent.out += value;
            ++i;
            if (i < parent.close && IsDigit(src[i])) parent.out += '*';
            continue;
        }
        const char c = src[i];
        if (c != '(') {
            f.out += c;
            ++i;
            continue;
        }
        if (match[i] == npos) return ErrorMarker(sdlcode::FormulaParens);
        const std::size_t fnStart = FunctionBefore(f.out);
        const std::size_t parent = depth - 1;
        Frame& inner = push(match[i]);
        if (fnStart != npos) inner.function.assign(frames[parent].out, fnStart, npos);
        ++i;
    }
}

std::string Solve(std::string_view formula) {
    const std::string& src = ReadableSource(formula);
    return EvaluateLevels(src, MatchingParens(src));
}

double UnaryFunction(const std::string& name, double x, bool& known) {
    known = true;
    if (name == "SIN") return std::sin(x);
    if (name == "COS") return std::cos(x);
    if (name == "TAN") return std::tan(x);
    if (name == "SEC") return Divide(1, std::cos(x));
    if (name == "CSC") return Divide(1, std::sin(x));
    if (name == "COT") return Divide(1, std::tan(x));
    if (name == "ATAN") return std::atan(x);
    if (name == "ASIN" || name == "ACOS") {
        double q = 1 - x * x;
        if (q < 0) throw EvalFault{err::InvalidArgument};
        double r = Divide(name == "ASIN" ? x : -x, std::sqrt(q));
        return name == "ASIN" ? std::atan(r) : std::atan(r) + 2 * std::atan(1.0);
    }
    if (name == "EXP") return Finite(std::exp(x));
    if (name == "LN") {
        if (x <= 0) throw EvalFault{err::InvalidArgument};
        return std::log(x);
    }
    if (name == "SQR") {
        if (x < 0) throw EvalFault{err::InvalidArgument};
        return std::sqrt(x);
    }
    if (name == "ABS") return std::fabs(x);
    if (name == "SGN") return x > 0 ? 1 : (x < 0 ? -1 : 0);
    if (name == "DTR") return DtR(x);
    if (name == "RTD") return RtD(x);
    if (name == "PI") return kPi;
    known = false;
    return 0;
}

}  // namespace

std::string ErrorMarker(int code) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "+++%04d+++", code);
    return buf;
}

std::optional<int> MarkerCode(std::string_view text) {
    if (text.size() < 7 || text.compare(0, 3, "+++") != 0) return std::nullopt;
    int code = 0;
    for (std::size_t i = 3; i < 7; ++i) {
        if (!IsDigit(text[i])) return std::nullopt;
        code = code * 10 + (text[i] - '0');
    }
    return code;
}

std::string FixedForm(double x) { return FixedText(x, 12, false); }

std::optional<double> FormulaNumber(std::string_view t) {
    std::size_t i = 0, n = t.size();
    if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t digits = 0;
    bool point = false;
    for (; i < n; ++i) {
        if (IsDigit(t[i])) ++digits;
        else if (t[i] == '.' && !point) point = true;
        else break;
    }
    if (digits == 0) return std::nullopt;
    if (i < n && (t[i] == 'E' || t[i] == 'e')) {
        std::size_t j = i + 1;
        if (j < n && (t[j] == '+' || t[j] == '-')) ++j;
        std::size_t d0 = j;
        while (j < n && IsDigit(t[j])) ++j;
        if (j == d0) return std::nullopt;
        i = j;
    }
    if (i != n) return std::nullopt;
    const char* b = t.data();
    const char* e = b + n;
    bool negative = false;
    if (*b == '+' || *b == '-') negative = *b++ == '-';
    double v = 0;
    auto r = std::from_chars(b, e, v);
    if (r.ec != std::errc() || r.ptr != e || !std::isfinite(v)) return std::nullopt;
    return negative ? -v : v;
}

bool IsAlpha(std::string_view text) {
    MORV_TRACE("IsAlpha");
    for (char c : text)
        if (!IsAlphaChar(c)) return false;
    return true;
}

int32_t NegativeFilter(int32_t n) { return n < 0 ? 0 : n; }

std::string SolveFxnByName(std::string_view nameIn, std::string_view argument) {
    MORV_TRACE("SolveFxnByName");
    std::string name;
    for (char c : nameIn) name += Upper(c);
    try {
        if (name == "ATANXY" || name == "LOG") {
            std::size_t comma = argument.find(',');
            if (comma == std::string_view::npos) return "Invalid parameter count";
            double a = Number(argument.substr(0, comma)), b = Number(argument.substr(comma + 1));
            if (name == "LOG") {
                if (a <= 0 || b <= 0) throw EvalFault{err::InvalidArgument};
                return FixedForm(Divide(std::log(b), std::log(a)));
            }
            if (b > 0) return FixedForm(Finite(std::atan(a / b)));
            double sign = a > 0 ? 1 : (a < 0 ? -1 : 0);
            if (b < 0) return FixedForm(Finite(sign * (kPi - std::atan(std::fabs(a / b)))));
            if (a == 0) return "0";
            return FixedForm(sign * kPi / 2);
        }
        if (name == "INT") return WholeText(std::floor(Number(argument)));
        static const char* const kUnary[] = {"SIN", "COS",  "TAN", "SEC", "CSC", "COT", "ATAN", "ASIN", "ACOS",
                                             "EXP", "LN",   "SQR", "ABS", "SGN", "DTR", "RTD",  "PI"};
        bool listed = false;
        for (const char* k : kUnary) listed = listed || name == k;
        if (!listed) return std::string(argument);
        double x = Number(argument);
        bool known = false;
        return FixedForm(Finite(UnaryFunction(name, x, known)));
    } catch (const EvalFault& f) {
        return ErrorMarker(sdlcode::FormulaFaultBase + f.number);
    } catch (const MorvError& e) {
        return ErrorMarker(sdlcode::FormulaFaultBase + e.Number());
    }
}

std::string SolveMathString2(std::string_view formula) {
    MORV_TRACE("SolveMathString2");
    try {
        return Solve(formula);
    } catch (const EvalFault& f) {
        return ErrorMarker(sdlcode::FormulaFaultBase + f.number);
    } catch (const MorvError& e) {
        return ErrorMarker(sdlcode::FormulaFaultBase + e.Number());
    }
}

}  // namespace morv
