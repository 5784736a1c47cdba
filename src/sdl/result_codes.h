#pragma once
// Result codes of a shape build and the status message shown for each.
// A parse returns one of these (0 = valid); ProcessCAD shows its message.
#include <cstdint>
#include <string>

namespace morv {

namespace sdlcode {
constexpr int16_t Ok = 0;
constexpr int16_t NotACommand = 1;
constexpr int16_t UserAbort = 194;           // Esc during the formula pass
constexpr int16_t MissingValueAfter = 195;
constexpr int16_t MissingValueBefore = 196;
constexpr int16_t OpenDirective = 197;       // "<" left open
constexpr int16_t OpenParen = 198;           // "(" left open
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
