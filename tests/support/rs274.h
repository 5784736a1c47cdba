#pragma once
// Runs a G-code program through the RS274/NGC interpreter `rs274` of
// Debian's linuxcnc-uspace package (unpacked by scripts/rs274.sh) and reads
// back its canonical machining calls: an outside check of the programs the
// writers produce. Tests that use it call MORV_NEED_RS274() first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace morv::test {

// One tool of the interpreter's tool table. The table is written in inches
// (the interpreter reads it so without an INI file): give the diameter in
// the program's unit and say which unit that is.
struct Rs274Tool {
    int number = 1;
    double diameter = 0;
    bool metric = false;
};

// One canonical call: "STRAIGHT_FEED" and its arguments as texts.
struct Rs274Call {
    std::string name;
    std::vector<std::string> args;
    double Arg(std::size_t i) const;  // the argument as a number; 0 when missing
};

struct Rs274Point {
    double x = 0;
    double y = 0;
    double z = 0;
    double a = 0;  // the rotary axis, degrees
};

// A move of the tool centre, as the interpreter computed it (after cutter
// radius compensation).
struct Rs274Move {
    enum class Kind { Traverse, Feed, Arc };
    Kind kind = Kind::Feed;
    Rs274Point from;
    Rs274Point to;
    Rs274Point centre;  // arcs: the centre (z unused)
    int rotation = 0;   // arcs: -1 clockwise, +1 counter-clockwise (more turns above 1)
    char comp = 0;      // compensation while the move was made: 0 off, 'L' left, 'R' right
    int tool = -1;      // the tool in the spindle, -1 before the first tool change
};

struct Rs274Run {
    int status = -1;                // exit status of the interpreter
    std::string errors;             // what it reported on stderr, "" when nothing
    std::vector<Rs274Call> calls;   // every canonical call, in order
    std::vector<Rs274Move> moves;   // the traverses, feeds and arcs, in order
    std::vector<int> toolChanges;   // the tool numbers changed to, in order
    std::vector<std::string> units; // USE_LENGTH_UNITS arguments after the start-up call
    // Where the program measure's model of the controller places the tool
    // centre otherwise than the interpreter did (program_measure.h), or "";
    // told in errors too.
    std::string modelDiffers;
    bool Ok() const { return status == 0 && errors.empty(); }
};

// Points along a move from its start to its end, at most `step` apart
// (arcs follow their centre and rotation; z changes evenly on a helix).
std::vector<Rs274Point> Rs274Path(const Rs274Move& move, double step);

// Why the interpreter cannot be run here, or "" when it can.
std::string Rs274Unavailable();

// The program of a controller that takes the compensation radius in P (0,
// Mach; 3, GBRL) as LinuxCNC would take it, for the check alone: each
// "G41 P<r>" or "G42 P<r>" becomes "G41.1 D<2r>" or "G42.1 D<2r>", moved to
// just before the next block that moves in X or Y (the entry move), and the
// "G50" line is left out. Other programs come back as they are.
std::string AsLinuxCnc(const std::string& program);

// Runs the program (its text, as written) with the given tool table.
// The interpreter is started with an argument list, no shell.
Rs274Run RunRs274(const std::string& program, const std::vector<Rs274Tool>& tools = {});

}  // namespace morv::test

// Skips the test, saying why, when the interpreter cannot be had.
#define MORV_NEED_RS274()                                                        \
    do {                                                                         \
        const std::string morv_rs274_why = ::morv::test::Rs274Unavailable();     \
        if (!morv_rs274_why.empty()) GTEST_SKIP() << morv_rs274_why;             \
    } while (0)
