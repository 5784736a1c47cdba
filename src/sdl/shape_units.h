#pragma once
// Unit conversion and scaling of shape text: the lengths of the drawing
// commands of a cleaned shape program (upper case, no blanks, ArgSep between
// arguments) are multiplied or divided; angles, headings, the coordinates
// of M and E, block numbers, counts and everything else stay as written.
//
// A length that does not read as a number, or a missing one, fails with
// MorvError: only plain numeric programs can be converted, and a program is
// converted whole or not at all.
#include <string>

namespace morv {

// Whether the coordinates of M and E are converted with the lengths (a
// library shape inserted into a program of the other unit must land where
// it belongs) or kept as written.
enum class Positions { Keep, Convert };

std::string ItoM(const std::string& text, Positions positions = Positions::Keep);  // inches to millimetres
std::string MtoI(const std::string& text, Positions positions = Positions::Keep);  // millimetres to inches
std::string ScaleShape(const std::string& text, double factor);

}  // namespace morv
