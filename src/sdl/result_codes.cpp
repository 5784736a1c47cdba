/*
 * Turns the result code of a shape build into the status text the user reads. Codes in the formula
 * fault range are answered first with a text built from the number; the rest are looked up by
 * binary search in a constant table sorted by code. A compile-time check guards that order, since
 * the search could miss entries without it. A code the table lacks still gets a text that carries
 * its number.
 */
#include "sdl/result_codes.h"

#include <iterator>

namespace morv {

namespace {

// One row of the message table. The int16_t codes widen to int here, the type ShapeResultMessage
// takes. The text points to a string literal, which lives as long as the program, so a row owns
// nothing.
struct CodeText {
    int code;
    const char* text;
};

// Sorted by code.
constexpr CodeText kMessages[] = {
    {sdlcode::Ok, "Shape OK, enter a command..."},
    {sdlcode::NotACommand, "Not a valid shape command. Please enter a valid command"},
    {sdlcode::MoveEnterEnd, "Enter end coordinates for move"},
    {sdlcode::MoveTooMany, "Too many parameters specified"},
    {sdlcode::MoveXNotNumeric, "Move X must be numeric"},
    {sdlcode::MoveYNotNumeric, "Move Y must be numeric"},
    {sdlcode::LineEnterEnd, "Enter end coordinates for line"},
    {sdlcode::LineTooMany, "Too many parameters specified"},
    {sdlcode::LineXNotNumeric, "Line X must be numeric"},
    {sdlcode::LineYNotNumeric, "Line Y must be numeric"},
    {sdlcode::DrawEnterDistance, "Enter a distance to draw"},
    {sdlcode::DrawDistanceNotNumeric, "Distance must be numeric"},
    {sdlcode::DrawHeadingNotNumeric, "Heading must be numeric"},
    {sdlcode::DrawHeadingRange, "Heading must be in the range -360 to 360"},
    {sdlcode::DrawTooMany, "Too many parameters specified"},
    {sdlcode::JumpEnterDistance, "Enter a distance to jump"},
    {sdlcode::JumpDistanceNotNumeric, "Distance must be numeric"},
    {sdlcode::JumpHeadingNotNumeric, "Heading must be numeric"},
    {sdlcode::JumpHeadingRange, "Heading must be in the range -360 to 360"},
    {sdlcode::JumpTooMany, "Too many parameters specified"},
    {sdlcode::ArcEnterDegrees, "Enter the degrees of arc"},
    {sdlcode::ArcEnterRadius, "Enter a radius for arc"},
    {sdlcode::ArcDegreesNotNumeric, "Degrees of arc must be numeric"},
    {sdlcode::ArcRadiusNotNumeric, "Radius must be numeric"},
    {sdlcode::ArcHeadingNotNumeric, "Heading must be numeric"},
    {sdlcode::ArcHeadingRange, "Heading must be in the range -360 to 360"},
    {sdlcode::ArcTooMany, "Too many parameters specified"},
    {sdlcode::ArcDegreesRange, "Degrees of arc must be in the range -360 to 360"},
    {sdlcode::ArcDegreesZero, "Degrees of arc must not be 0, use Draw instead"},
    {sdlcode::WarpEnterDegrees, "Enter the degrees of warp"},
    {sdlcode::WarpEnterRadius, "Enter a radius for warp"},
    {sdlcode::WarpDegreesNotNumeric, "Degrees of warp must be numeric"},
    {sdlcode::WarpRadiusNotNumeric, "Radius must be numeric"},
    {sdlcode::WarpHeadingNotNumeric, "Heading must be numeric"},
    {sdlcode::WarpHeadingRange, "Heading must be in the range -360 to 360"},
    {sdlcode::WarpTooMany, "Too many parameters specified"},
    {sdlcode::WarpDegreesRange, "Degrees of warp must be in the range -360 to 360"},
    {sdlcode::WarpDegreesZero, "Degrees of warp must not be 0, use Jump instead"},
    {sdlcode::HeadingEnter, "Enter a heading in relative degrees"},
    {sdlcode::HeadingNotNumeric, "Heading must be numeric"},
    {sdlcode::HeadingRange, "Heading must be in the range -360 to 360"},
    {sdlcode::AbsHeadingRange, "Absolute heading must be >= 0 and < 360"},
    {sdlcode::HeadingTooMany, "Too many parameters specified"},
    {sdlcode::BNumberNotNumeric, "Block number must be numeric"},
    {sdlcode::BNumberRange, "Block number must be in the range 0 to 9"},
    {sdlcode::BNumberTwice, "Same bock number used twice"},
    {sdlcode::BCountNotNumeric, "Number of occurrences must be numeric"},
    {sdlcode::BCallsItself, "Recursive call of block from within itself"},
    {sdlcode::BTwoOpens, "Unexpected condition 78 occured!"},
    {sdlcode::BTwoCloses, "Unexpected condition 79 occured!"},
    {sdlcode::NNumberNotNumeric, "Block number must be numeric"},
    {sdlcode::NNumberRange, "Block number must be in the range 0 to 9"},
    {sdlcode::NNumberTwice, "Same bock number used twice"},
    {sdlcode::NCountNotNumeric, "Number of occurrences must be numeric"},
    {sdlcode::NCallsItself, "Recursive call of block from within itself"},
    {sdlcode::NTwoOpens, "Unexpected condition 88 occured!"},
    {sdlcode::NTwoCloses, "Unexpected condition 89 occured!"},
    {sdlcode::CallEnterBlock, "Enter a block number 0 to 9 OR a { to start an inline block"},
    {sdlcode::CallNumberNotNumeric, "Block number must be numeric"},
    {sdlcode::CallNumberRange, "Block number out of range"},
    {sdlcode::CallNoSuchBlock, "Block number to repeat does not exist"},
    {sdlcode::CallCountNotNumeric, "Number of occurrences must be numeric"},
    {sdlcode::CallTooMany, "Too many parameters specified"},
    {sdlcode::InlineCountNotNumeric, "Number of occurrences must be numeric"},
    {sdlcode::InlineTwoOpens, "Unexpected condition 98 occured!"},
    {sdlcode::InlineTwoCloses, "Unexpected condition 99 occured!"},
    {sdlcode::InsertEnterName, "Enter a shape name from the shape library"},
    {sdlcode::InsertNotQuoted, "Library shape name must be enclosed in quotes"},
    {sdlcode::InsertNotFound, "Shape name not found in library"},
    {sdlcode::InsertTooMany, "Too many parameters specified"},
    {sdlcode::InsertScaleNotNumeric, "Scale must be numeric"},
    {sdlcode::InsertNotValid, "Library shape is not valid. Please edit library entry and correct"},
    {sdlcode::CurveEnterDistance, "Enter the linear distance to end of curve"},
    {sdlcode::CurveEnterRadius, "Enter the radius of the curve. (-)CCW (+)CW"},
    {sdlcode::CurveDistanceNotNumeric, "Linear distance must be numeric"},
    {sdlcode::CurveRadiusNotNumeric, "Radius must be numeric"},
    {sdlcode::CurveHeadingNotNumeric, "Heading must be numeric"},
    {sdlcode::CurveHeadingRange, "Heading must be in the range -360 to 360"},
    {sdlcode::CurveTooMany, "Too many parameters specified"},
    {sdlcode::TangentEnterDistance, "Enter the distance between the circle centers"},
    {sdlcode::TangentEnterRadius1, "Enter the radius of the 1st circle. (-)CCW (+)CW"},
    {sdlcode::TangentEnterRadius2, "Enter the radius of the 2nd circle. (-)IN (+)OUT"},
    {sdlcode::TangentEnterHeading, "Enter the heading relative to the current heading indicator"},
    {sdlcode::TangentRadius1NotNumeric, "Radius1 must be numeric"},
    {sdlcode::TangentRadius2NotNumeric, "Radius2 must be numeric"},
    {sdlcode::TangentHeadingNotNumeric, "Heading must be numeric"},
    {sdlcode::TangentDistanceNotNumeric, "Distance must be numeric"},
    {sdlcode::TangentTooMany, "Too many parameters specified"},
    {sdlcode::TangentDistanceBelowSum, "Distance must be equal or greater that sum of R1 and R2"},
    {sdlcode::TangentDistanceBelowDifference, "Distance must be greater that R1 less R2"},
    {sdlcode::TangentRadius1Zero, "Radius1 may not be equal to zero"},
    {sdlcode::TangentRadius2Zero, "Radius2 may not be equal to zero"},
    {sdlcode::TooManyElements, "Shape has too many elements to draw (more than 1000000)"},
    {sdlcode::ExpandsTooFar, "Shape expands too far: its blocks are repeated too many times"},
    {sdlcode::NoGeometry, "Shape cannot be drawn with these values"},
    {sdlcode::VariableSelfReference, "Variable value must not contain the variable name"},
    {sdlcode::ParseBusy, "Shape is already being processed, please wait"},
    {sdlcode::UserAbort, "User hit ESC"},
    {sdlcode::MissingValueAfter, "Missing value after ="},
    {sdlcode::MissingValueBefore, "Missing value before ="},
    {sdlcode::OpenDirective, "Unbalanced parser directive <...>"},
    {sdlcode::OpenParen, "Unbalanced parentheses (...)"},
    {sdlcode::BlockCloseUnopened, "Block close without a block being opened"},
    {sdlcode::OpenQuote, "Unbalanced quotes on insert \"\"...\"\""},
    {sdlcode::IfStructure, "Invalid structured if - must be :cond;true;false;"},
    {sdlcode::IfComparison, "If statement condition comparitor must be = or < or >"},
    {sdlcode::FormulaParens, "Unbalanced parentheses (...) in formula"},
    {sdlcode::FormulaDecimal, "Decimal error in formula"},
    {sdlcode::FormulaSyntax, "Syntax error in formula"},
    {sdlcode::FormulaComma, "Use period as decimal separator regardless of locale"},
    {sdlcode::FormulaNonNumeric, "Non numeric value in formula"},
};

// Evaluated while compiling; true when each code is greater than the one before it. The header's
// order can't simply be copied into the table, as it declares TooManyElements (180) after
// FormulaFaultLast (2999); here 180 has to stand before UserAbort (194).
constexpr bool SortedByCode() {
    // Starts at 1 because each row is compared with its predecessor. Equal codes fail too: two
    // rows for 11 give 11 >= 11, and only one of their texts could be found. Gaps, such as 13
    // followed by 15, are fine.
    for (std::size_t i = 1; i < std::size(kMessages); ++i)
        if (kMessages[i - 1].code >= kMessages[i].code) return false;
    return true;
}
// A row added in the wrong place or a code entered twice stops the build here, instead of giving a
// wrong status text at run time.
static_assert(SortedByCode(), "the message table is searched by halves");

}  // namespace

// Accepts any int and has no failure result. RunFailed (-1), for one, has no row and gets the text
// of the last return.
std::string ShapeResultMessage(int code) {
    // Both ends belong to the range. The text shows the full code, not the fault number within it:
    // fault 11 arrives as 2011 and reads "Error number 2011 returned from formula". The table
    // stops at 1004, so without this test these codes would get the text for unexpected
    // conditions.
    if (code >= sdlcode::FormulaFaultBase && code <= sdlcode::FormulaFaultLast)
        return "Error number " + std::to_string(code) + " returned from formula";
    // The rows still in question run from lo up to but not including hi. Rows below lo have
    // smaller codes than the one sought, rows from hi on have equal or greater ones. The loop ends
    // with lo == hi on the first row whose code is not smaller, or one past the table when all are
    // smaller.
    std::size_t lo = 0, hi = std::size(kMessages);
    while (lo < hi) {
        std::size_t mid = (lo + hi) / 2;
        // A row that is too small is ruled out with all before it. Otherwise mid may be the row
        // sought, so hi becomes mid and not mid - 1; mid is rounded down and stays below hi, so
        // the range still shrinks.
        if (kMessages[mid].code < code) lo = mid + 1;
        else hi = mid;
    }
    // The bounds test must come first: for 1005, lo is one past the last row and may not be read.
    // The codes are then compared because the search also stops at gaps: 14 has no row and ends on
    // the row for 15, so it falls through to the text below.
    if (lo < std::size(kMessages) && kMessages[lo].code == code) return kMessages[lo].text;
    return "An unexpected condition " + std::to_string(code) + " occured! Please report this error.";
}

}  // namespace morv
