/*
 * Converts between doubles and text without the locale, and rounds to decimals or integers. The
 * writers NumText, RoundTripText and CoordinateText let to_chars produce scientific digits, which
 * LayOutDigits rearranges; FixedText rounds with RoundHalfEven and writes plain decimals. For
 * reading, Val scans a leading number and reports how far it got, and ParseNumber builds on that
 * to accept only a text that is a number from end to end.
 */
#include "core/numtext.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "core/tracer.h"

namespace morv {

namespace {
// Powers of ten up to 1e22 are exact as doubles, so scaling by them adds no error of its own from
// the factor. The last index, 22, is the limit RoundHalfEven tests for.
constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Removes a "0" before the point of texts like "0.5" or "-0.5".
void DropLeadingZero(std::string& s) {
    std::size_t i = (!s.empty() && s[0] == '-') ? 1 : 0;
    // Only a lone zero directly before the point goes: "-0.5" becomes "-.5", while "10.5" and "0"
    // stay.
    if (s.size() > i + 1 && s[i] == '0' && s[i + 1] == '.') s.erase(i, 1);
}

// Lays out the digits of a scientific text of to_chars ("-1.25e-05"):
// trailing zeros removed, no digit before the point below 1 in size, and an
// exponent (E, sign, two or more digits) from 1E+15 up and below
// 1E<minPlain>.
std::string LayOutDigits(const std::string& sci, int minPlain) {
    // The text must hold an 'e', so callers deal with NaN and infinity beforehand. "-1.25e-05"
    // gives the digits 125 and exponent -5: with minPlain -4 the result is "-1.25E-05", with -300
    // it is "-.0000125".
    bool neg = sci[0] == '-';
    std::size_t epos = sci.find('e');
    int exp10 = std::atoi(sci.c_str() + epos + 1);
    std::string digits;
    for (std::size_t i = neg ? 1 : 0; i < epos; ++i)
        if (IsDigit(sci[i])) digits += sci[i];
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    std::string out;
    if (exp10 >= 15 || exp10 < minPlain) {
        out = digits.substr(0, 1);
        if (digits.size() > 1) {
            out += '.';
            out.append(digits, 1);
        }
        char e[16];
        std::snprintf(e, sizeof e, "E%+03d", exp10);
        out += e;
    } else if (exp10 < 0) {
        out = ".";
        // The first digit stands at decimal place -exp10, so one zero fewer than that precedes it.
        out.append(static_cast<std::size_t>(-exp10 - 1), '0');
        out += digits;
    } else {
        // A whole part has exp10 + 1 digits. For exponent 2, the digit 5 is padded to "500" and
        // 12345 is split into "123.45".
        std::size_t intLen = static_cast<std::size_t>(exp10) + 1;
        if (digits.size() <= intLen) {
            out = digits + std::string(intLen - digits.size(), '0');
        } else {
            out = digits.substr(0, intLen) + "." + digits.substr(intLen);
        }
    }
    return neg ? "-" + out : out;
}
}  // namespace

double RoundHalfEven(double x, int decimals) {
    if (!std::isfinite(x)) return x;
    // Zero or fewer decimals all round to a whole number; a negative count does not round to tens.
    if (decimals <= 0) return std::nearbyint(x);
    if (decimals > 22) return x;
    const double f = kPow10[decimals];
    const double s = x * f;
    if (!std::isfinite(s) || std::fabs(s) >= 4503599627370496.0) return x;  // already whole at this scale
    // nearbyint follows the current rounding mode, which is half to even by default: 0.125 at two
    // decimals goes through 12.5 and 12 to 0.12.
    return std::nearbyint(s) / f;
}

int16_t ToInt16(double x) {
    double r = std::nearbyint(x);
    // The range is tested after rounding, so 32767.5 becomes 32768 and fails. The negated form
    // also catches NaN, for which both comparisons are false.
    if (!(r >= -32768.0 && r <= 32767.0)) Fail(err::Overflow, "Overflow");
    return static_cast<int16_t>(r);
}

int32_t ToInt32(double x) {
    double r = std::nearbyint(x);
    if (!(r >= -2147483648.0 && r <= 2147483647.0)) Fail(err::Overflow, "Overflow");
    return static_cast<int32_t>(r);
}

std::string NumText(double x) {
    if (std::isnan(x)) return "NaN";
    if (std::isinf(x)) return x < 0 ? "-Inf" : "Inf";
    if (x == 0) return "0";
    // The largest values round up past the largest double at 15 digits: the
    // 15 digits just below it are written instead, so the text reads back.
    constexpr double kLargest15Digits = 1.79769313486231e308;
    if (std::fabs(x) > kLargest15Digits) x = std::copysign(kLargest15Digits, x);
    // 15 significant digits, in scientific form first.
    char buf[64];
    // One digit before the point and 14 after it make the 15, which hides binary noise: 0.1 + 0.2
    // is written ".3".
    auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, 14);
    return LayOutDigits(std::string(buf, res.ptr), -300);
}

std::string RoundTripText(double x) {
    if (x == 0) return "0";
    char buf[40];
    // Without a precision, to_chars writes the fewest digits that give the same double again.
    auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
    return LayOutDigits(std::string(buf, res.ptr), -4);
}

std::string CoordinateText(double x) {
    if (!std::isfinite(x)) return NumText(x);
    // Sizes from 1E+12 to below 1E+15 are cut to six digits but still written out in full:
    // 1234567890123 becomes "1234570000000".
    if (std::fabs(x) < 1e12) return FixedText(x, 4, true);
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, 5);
    return LayOutDigits(std::string(buf, res.ptr), -300);
}

std::string GroupedDigits(std::uint64_t n) {
    std::string d = std::to_string(n);
    // Working from the right keeps the remaining positions valid: 1234567 gets a comma at 4, then
    // at 1. Stopping at 0 avoids one in front of "123".
    for (int i = static_cast<int>(d.size()) - 3; i > 0; i -= 3) d.insert(static_cast<std::size_t>(i), ",");
    return d;
}

std::string FixedText(double x, int decimals, bool leadingZero) {
    if (!std::isfinite(x)) return NumText(x);
    if (decimals < 0) decimals = 0;
    // Rounded before writing, so that a halfway case is settled here by RoundHalfEven.
    double r = RoundHalfEven(x, decimals);
    if (r == 0) r = 0;  // no "-0"
    // Room for the 309 digits of the largest double, a sign, a point and up to 89 decimals.
    char buf[400];
    auto res = std::to_chars(buf, buf + sizeof buf, r, std::chars_format::fixed, decimals);
    std::string s(buf, res.ptr);
    if (!leadingZero) DropLeadingZero(s);
    return s;
}

double Val(std::string_view t, bool allowExponent, std::size_t* used) {
    std::size_t i = 0, n = t.size();
    while (i < n && (t[i] == ' ' || t[i] == '\t')) ++i;
    std::string num;
    if (i < n && (t[i] == '+' || t[i] == '-')) num += t[i++];
    bool point = false, any = false;
    while (i < n) {
        char c = t[i];
        if (IsDigit(c)) {
            num += c;
            any = true;
        } else if (c == '.' && !point) {
            num += '.';
            point = true;
        } else {
            break;
        }
        ++i;
    }
    // A sign or a point alone is not a number, and nothing counts as read, not even leading
    // blanks.
    if (!any) {
        if (used) *used = 0;
        return 0;
    }
    if (allowExponent && i < n && (t[i] == 'E' || t[i] == 'e' || t[i] == 'D' || t[i] == 'd')) {
        std::size_t j = i + 1;
        // The exponent is rebuilt with "e" because from_chars does not know the letter "D":
        // "1.5D3" is read as 1500.
        std::string e = "e";
        if (j < n && (t[j] == '+' || t[j] == '-')) e += t[j++];
        std::size_t digitsStart = j;
        while (j < n && IsDigit(t[j])) e += t[j++];
        // A letter without digits after it is left unread: "2E" gives 2 with one character used.
        if (j > digitsStart) {
            num += e;
            i = j;
        }
    }
    if (used) *used = i;
    // from_chars ignores the locale; it takes no "+" sign.
    const char* b = num.c_str();
    const char* e = b + num.size();
    bool neg = false;
    // The sign is taken off here and put back at the end, so from_chars sees bare digits.
    if (*b == '+' || *b == '-') neg = *b++ == '-';
    double v = 0;
    auto r = std::from_chars(b, e, v);
    // from_chars leaves v unchanged when the number does not fit, so "1E400" needs infinity set
    // here; ParseNumber then turns it down.
    if (r.ec == std::errc::result_out_of_range) v = HUGE_VAL;
    return neg ? -v : v;
}

std::optional<double> ParseNumber(std::string_view t) {
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
    // Line ends are trimmed only at the back, so a text read with its line break still counts.
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t' || t.back() == '\r' || t.back() == '\n'))
        t.remove_suffix(1);
    if (t.empty()) return std::nullopt;
    std::string text(t);
    std::size_t comma = text.find(',');
    if (comma != std::string::npos) {
        // A comma is a decimal separator only when there is no point: "1,5" is 1.5, "1,234" is
        // 1.234 and "1,234.5" is refused. Only the first comma is replaced, so a second one stops
        // Val early.
        if (text.find('.') != std::string::npos) return std::nullopt;
        text[comma] = '.';
    }
    std::size_t used = 0;
    double v = Val(text, true, &used);
    // Val accepts a number followed by other text; requiring every character to be used rejects
    // "12abc".
    if (used != text.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// dflt also stands in for an empty text and for a number too large for a double.
double NumberOr(std::string_view text, double dflt) {
    auto v = ParseNumber(text);
    return v ? *v : dflt;
}

}  // namespace morv
