#pragma once
// Numbers as text: one implementation of each conversion, used everywhere.
// Texts are always written with "." and read accepting "." and ",", whatever
// the machine's locale.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace morv {

// x rounded to the given number of decimals, a value exactly halfway going
// to the even neighbour (2.5 -> 2, 3.5 -> 4).
double RoundHalfEven(double x, int decimals = 0);

// x rounded half to even to a whole number in the range of a 16-bit or
// 32-bit integer; throws MorvError (overflow, 6) outside it or for NaN.
int16_t ToInt16(double x);
int32_t ToInt32(double x);

// The general number text: up to 15 significant digits, trailing zeros
// removed, no digit before the point below 1 in size (".5", "-.25"), never
// an exponent below 1e15 in size. Zero is "0".
std::string NumText(double x);

// The shortest digits that read back to exactly x, laid out as NumText lays
// them out but with an exponent already below 1E-04 (".0001", "1.5E-05"):
// the number form of project files. x must be finite.
std::string RoundTripText(double x);

// A coordinate in a message: four decimals where a drawing's coordinates lie
// (below 1E+12 in size), beyond that six significant digits with an
// exponent ("1.5E+300"), never hundreds of digits.
std::string CoordinateText(double x);

// A count with its thousands grouped by commas, as messages show counts of
// bytes and elements alike: 268,435,456.
std::string GroupedDigits(std::uint64_t n);

// Fixed number of decimals, rounded half to even. Without leadingZero a
// value below 1 in size has no digit before the point (".5000", "-.5000").
std::string FixedText(double x, int decimals, bool leadingZero = false);

// Reads the number at the start of the text (after leading blanks and tabs):
// an optional sign, digits with at most one point, and with allowExponent an
// exponent "E"/"e"/"D"/"d" followed by digits. Stops at the first character
// that is not part of the number; 0 when there is none. Only "." is a
// decimal separator here ("," separates arguments in shape text). `used`, when given, gets the number of
// characters read (0 when no number was found).
double Val(std::string_view text, bool allowExponent = true, std::size_t* used = nullptr);

// Reads a whole text as a number: optional surrounding blanks, a sign,
// digits with one "." or "," and an optional exponent. Empty, partial or
// non-finite texts give nothing.
std::optional<double> ParseNumber(std::string_view text);

// ParseNumber, or dflt when the text is not a number.
double NumberOr(std::string_view text, double dflt);

}  // namespace morv
