#pragma once
// The number and comment texts of the G-code dialect. Every text uses "."
// as decimal separator whatever the machine's locale.
#include <string>
#include <string_view>

namespace morv {

// The number texts throw MorvError for a value that is not finite or lies
// beyond the bounds of gcode_limits.h (coordinates, feeds, speeds).
// Coordinates, arc centres, Z levels, the compensation value, dwell, peck and
// retract words: exactly 4 decimals, no zero before the point (".5000").
std::string CoordText(double v);
// The compensation radius as the program gives it to the controller: to 4
// decimals, rounded up (away from the part).
double CompRadiusAsWritten(double radius);
// Feeds: exactly 1 decimal, no zero before the point (".5", "250.0").
std::string FeedText(double v);
// The shortest decimal text of a number, with a zero before the point
// ("0.25", "1000", "12000.5"): spindle speeds and tool diameters.
std::string ShortText(double v);
// Text that is safe inside a "( ... )" comment: control characters dropped,
// parentheses turned into brackets, so the text can never end the comment.
std::string CommentSafe(std::string_view text);

// The texts joined, in order.
template <class... Parts>
std::string Cat(const Parts&... parts) {
    std::string out;
    (out.append(std::string_view(parts)), ...);
    return out;
}

// One program line built word by word: words are separated by one blank.
class GcodeWords {
public:
    // A word as it is ("G01", "M01"); also several words at once.
    GcodeWords& W(std::string_view word);
    // A letter and a coordinate: "X.5000".
    GcodeWords& C(char letter, double v);
    // A feed word: "F20.0" after the words so far, or with `first` (the
    // GBRL order) in front of them.
    GcodeWords& F(double v, bool first = false);
    // Text appended with no blank before it.
    GcodeWords& Raw(std::string_view text);
    const std::string& Text() const { return text_; }

private:
    void Blank() {
        if (!text_.empty()) text_ += ' ';
    }
    std::string text_;
};

}  // namespace morv
