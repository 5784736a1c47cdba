#pragma once
// The formula evaluator of the shape language: the text of an arithmetic
// formula in, the text of its value out. Formulas arrive cleaned (upper
// case, no blanks, "," between function arguments written as ArgSep) with
// "." as the decimal point.
//
// Value texts: a formula that is a single number comes back as typed ("5",
// "-2.50"); a computed value comes back with exactly 12 decimals and no
// digit before the point below 1 in size (".500000000000"); a two-argument
// function's argument is a pair "a,b"; an error is a marker "+++nnnn+++"
// (see sdl/result_codes.h) or the text "Syntax error".
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace morv {

// Evaluates a formula. Run-time faults (division by zero, overflow, a text
// that is no number, an invalid argument) come back as the marker of code
// 2000 + fault number; they are never turned into a number.
std::string SolveMathString2(std::string_view formula);

// Applies a named function (SIN, COS, TAN, SEC, CSC, COT, ATAN, ATANXY, ASIN,
// ACOS, EXP, LN, LOG, SQR, ABS, SGN, INT, DTR, RTD, PI) to the value text of
// its argument. An unknown name gives the argument unchanged; a
// two-argument function without a pair gives "Invalid parameter count".
std::string SolveFxnByName(std::string_view name, std::string_view argument);

// True when every character, upper-cased, is "A".."Z" or "[" (true for "").
bool IsAlpha(std::string_view text);

// n, or 0 when n is negative.
int32_t NegativeFilter(int32_t n);

// The error marker of a code: "+++", the code in four digits, "+++".
std::string ErrorMarker(int code);
// The code of an error marker; nothing when the text is no marker.
std::optional<int> MarkerCode(std::string_view text);

// The value with exactly 12 decimals, no digit before the point below 1 in
// size.
std::string FixedForm(double x);

// Reads a value text of the evaluator: an optional sign, digits with at most
// one ".", an optional exponent. Nothing for any other text.
std::optional<double> FormulaNumber(std::string_view text);

}  // namespace morv
