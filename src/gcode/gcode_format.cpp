#include "gcode/gcode_format.h"

#include <cmath>

#include "core/numtext.h"
#include "core/tracer.h"
#include "gcode/gcode_limits.h"

namespace morv {

namespace {
// A number that is not finite, or beyond what a machine can carry out, never
// reaches the machine.
double Bounded(double v, double bound, const char* what) {
    if (!std::isfinite(v)) Fail(err::Overflow, "A value of the program is not a finite number");
    if (std::fabs(v) > bound) {
        Fail(err::Overflow, Cat("The program would hold ", what, " of ", NumText(v), ", beyond the ", NumText(bound),
                                " a machine can carry out"));
    }
    return v;
}
}  // namespace

std::string CoordText(double v) { return FixedText(Bounded(v, kMaxCoordinate, "a coordinate"), 4); }

std::string FeedText(double v) { return FixedText(Bounded(v, kMaxFeed, "a feed"), 1); }

double CompRadiusAsWritten(double radius) { return std::ceil(radius * 1e4 - 1e-6) / 1e4; }

std::string ShortText(double v) {
    // (A magnitude below 1e-15 is none: written in full it would need an
    // exponent, which controllers do not read, beyond 1e-300.)
    const double b = Bounded(v, kMaxSpindleSpeed, "a speed or diameter");
    std::string s = NumText(std::fabs(b) < 1e-15 ? 0.0 : b);
    std::size_t sign = (!s.empty() && s[0] == '-') ? 1 : 0;
    if (s.size() > sign && s[sign] == '.') s.insert(sign, 1, '0');
    return s;
}

std::string CommentSafe(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) continue;
        if (c == '(') c = '[';
        else if (c == ')') c = ']';
        out += c;
    }
    return out;
}

GcodeWords& GcodeWords::W(std::string_view word) {
    Blank();
    text_ += word;
    return *this;
}

GcodeWords& GcodeWords::C(char letter, double v) {
    Blank();
    text_ += letter;
    text_ += CoordText(v);
    return *this;
}

GcodeWords& GcodeWords::F(double v, bool first) {
    std::string word = Cat("F", FeedText(v));
    if (first) {
        if (!text_.empty()) word += ' ';
        text_.insert(0, word);
        return *this;
    }
    Blank();
    text_ += word;
    return *this;
}

GcodeWords& GcodeWords::Raw(std::string_view text) {
    text_ += text;
    return *this;
}

}  // namespace morv
