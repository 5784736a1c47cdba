#pragma once
// Result codes of a shape build and the status message shown for each.
// A parse returns one of these (0 = valid); ProcessCAD shows its message.
// The numbers are what the user sees in the status bar: never renumber.
#include <cstdint>
#include <string>

namespace morv {

namespace sdlcode {
constexpr int16_t Ok = 0;
constexpr int16_t NotACommand = 1;

// Command checks. "Enter..." codes prompt for an argument still missing.
// M
constexpr int16_t MoveEnterEnd = 10;
constexpr int16_t MoveTooMany = 11;
constexpr int16_t MoveXNotNumeric = 12;
constexpr int16_t MoveYNotNumeric = 13;
// E
constexpr int16_t LineEnterEnd = 15;
constexpr int16_t LineTooMany = 16;
constexpr int16_t LineXNotNumeric = 17;
constexpr int16_t LineYNotNumeric = 18;
// D
constexpr int16_t DrawEnterDistance = 20;
constexpr int16_t DrawDistanceNotNumeric = 21;
constexpr int16_t DrawHeadingNotNumeric = 22;
constexpr int16_t DrawHeadingRange = 23;
constexpr int16_t DrawTooMany = 24;
// J
constexpr int16_t JumpEnterDistance = 30;
constexpr int16_t JumpDistanceNotNumeric = 31;
constexpr int16_t JumpHeadingNotNumeric = 32;
constexpr int16_t JumpHeadingRange = 33;
constexpr int16_t JumpTooMany = 34;
// A
constexpr int16_t ArcEnterDegrees = 40;
constexpr int16_t ArcEnterRadius = 41;
constexpr int16_t ArcDegreesNotNumeric = 42;
constexpr int16_t ArcRadiusNotNumeric = 43;
constexpr int16_t ArcHeadingNotNumeric = 44;
constexpr int16_t ArcHeadingRange = 45;
constexpr int16_t ArcTooMany = 46;
constexpr int16_t ArcDegreesRange = 47;
constexpr int16_t ArcDegreesZero = 48;
// W
constexpr int16_t WarpEnterDegrees = 50;
constexpr int16_t WarpEnterRadius = 51;
constexpr int16_t WarpDegreesNotNumeric = 52;
constexpr int16_t WarpRadiusNotNumeric = 53;
constexpr int16_t WarpHeadingNotNumeric = 54;
constexpr int16_t WarpHeadingRange = 55;
constexpr int16_t WarpTooMany = 56;
constexpr int16_t WarpDegreesRange = 57;
constexpr int16_t WarpDegreesZero = 58;
// H
constexpr int16_t HeadingEnter = 60;
constexpr int16_t HeadingNotNumeric = 61;
constexpr int16_t HeadingRange = 62;
constexpr int16_t AbsHeadingRange = 63;  // H=
constexpr int16_t HeadingTooMany = 64;
// B blocks
constexpr int16_t BNumberNotNumeric = 70;
constexpr int16_t BNumberRange = 71;
constexpr int16_t BNumberTwice = 72;
constexpr int16_t BCountNotNumeric = 73;
constexpr int16_t BCallsItself = 75;
constexpr int16_t BTwoOpens = 78;
constexpr int16_t BTwoCloses = 79;
// N blocks
constexpr int16_t NNumberNotNumeric = 80;
constexpr int16_t NNumberRange = 81;
constexpr int16_t NNumberTwice = 82;
constexpr int16_t NCountNotNumeric = 83;
constexpr int16_t NCallsItself = 85;
constexpr int16_t NTwoOpens = 88;
constexpr int16_t NTwoCloses = 89;
// R block calls and inline R blocks
constexpr int16_t CallEnterBlock = 90;
constexpr int16_t CallNumberNotNumeric = 91;
constexpr int16_t CallNumberRange = 92;
constexpr int16_t CallNoSuchBlock = 93;
constexpr int16_t CallCountNotNumeric = 94;
constexpr int16_t CallTooMany = 95;
constexpr int16_t InlineCountNotNumeric = 96;
constexpr int16_t InlineTwoOpens = 98;
constexpr int16_t InlineTwoCloses = 99;
// I library inserts
constexpr int16_t InsertEnterName = 100;
constexpr int16_t InsertNotQuoted = 101;
constexpr int16_t InsertNotFound = 102;
constexpr int16_t InsertTooMany = 103;  // never given: the command loop cuts an I command after its scale
constexpr int16_t InsertScaleNotNumeric = 104;
constexpr int16_t InsertNotValid = 105;
// C and V
constexpr int16_t CurveEnterDistance = 110;
constexpr int16_t CurveEnterRadius = 111;
constexpr int16_t CurveDistanceNotNumeric = 112;
constexpr int16_t CurveRadiusNotNumeric = 113;
constexpr int16_t CurveHeadingNotNumeric = 114;
constexpr int16_t CurveHeadingRange = 115;
constexpr int16_t CurveTooMany = 116;
// T
constexpr int16_t TangentEnterDistance = 120;
constexpr int16_t TangentEnterRadius1 = 121;
constexpr int16_t TangentEnterRadius2 = 122;
constexpr int16_t TangentEnterHeading = 123;
constexpr int16_t TangentRadius1NotNumeric = 124;
constexpr int16_t TangentRadius2NotNumeric = 125;
constexpr int16_t TangentHeadingNotNumeric = 126;
constexpr int16_t TangentDistanceNotNumeric = 127;
constexpr int16_t TangentTooMany = 128;
constexpr int16_t TangentDistanceBelowSum = 129;         // second circle inside
constexpr int16_t TangentDistanceBelowDifference = 130;  // second circle outside
constexpr int16_t TangentRadius1Zero = 131;
constexpr int16_t TangentRadius2Zero = 132;

// Codes of the other passes.
constexpr int16_t UserAbort = 194;  // Esc during the formula pass
constexpr int16_t MissingValueAfter = 195;
constexpr int16_t MissingValueBefore = 196;
constexpr int16_t OpenDirective = 197;  // "<" left open
constexpr int16_t OpenParen = 198;      // "(" left open
constexpr int16_t BlockCloseUnopened = 199;
constexpr int16_t OpenQuote = 200;
constexpr int16_t IfStructure = 300;
constexpr int16_t IfComparison = 301;
constexpr int16_t FormulaParens = 1000;
constexpr int16_t FormulaDecimal = 1001;
constexpr int16_t FormulaSyntax = 1002;
constexpr int16_t FormulaComma = 1003;
constexpr int16_t FormulaNonNumeric = 1004;
// A named function's (or the evaluator's own) run-time fault n is 2000 + n.
constexpr int16_t FormulaFaultBase = 2000;
constexpr int16_t FormulaFaultLast = 2999;
// Codes of our own.
constexpr int16_t RunFailed = -1;               // ProcessCAD stopped by a reported fault
constexpr int16_t TooManyElements = 180;        // the turtle would build too many elements
constexpr int16_t ExpandsTooFar = 190;          // blocks repeated beyond the expansion bounds
constexpr int16_t NoGeometry = 191;             // values that give no drawable geometry
constexpr int16_t VariableSelfReference = 192;  // a value that holds its own name
constexpr int16_t ParseBusy = 193;              // a parse is already running
}  // namespace sdlcode

// The status message of a result code. Codes not in the table give
// "An unexpected condition <code> occured! Please report this error.".
std::string ShapeResultMessage(int code);

}  // namespace morv
