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

std::string ItoM(const std::string& text);                   // inches to millimetres
std::string MtoI(const std::string& text);                   // millimetres to inches
std::string ScaleShape(const std::string& text, double factor);

}  // namespace morv
