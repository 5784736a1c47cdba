#pragma once
// Tool numbers: 0 is the manual tool, whose data are settings; the tool
// table numbers its tools 1 to kMaxToolNumber. The tool lists read a number
// back from the first three characters of an item, and the program writes it
// after T: no other number may reach either.
#include <string>

namespace morv {

constexpr int kMaxToolNumber = 255;

// Whether n can number a tool of the tool table (a whole number 1 to 255).
bool IsTableToolNumber(double n);
// Whether n can be a queue entry's tool (0 to 255).
bool IsEntryToolNumber(double n);
// The message that refuses an entry's tool number n; "" when n is one.
std::string EntryToolNumberProblem(double n);

}  // namespace morv
