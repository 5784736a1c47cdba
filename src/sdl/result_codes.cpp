#include "sdl/result_codes.h"

#include <utility>

namespace morv {

namespace {

struct CodeText {
    int code;
    const char* text;
};

// Sorted by code.
constexpr CodeText kMessages[] = {
    {0, "Shape OK, enter a command..."},
    {1, "Not a valid shape command. Please enter a valid command"},
    {10, "Enter end coordinates for move"},
    {11, "Too many parameters specified"},
    {12, "Move X must be numeric"},
    {13, "Move Y must be numeric"},
    {15, "Enter end coordinates for line"},
    {16, "Too many parameters specified"},
    {17, "Line X must be numeric"},
    {18, "Line Y must be numeric"},
    {20, "Enter a distance to draw"},
    {21, "Distance must be numeric"},
    {22, "Heading must be numeric"},
    {23, "Heading must be in the range -360 to 360"},
    {24, "Too many parameters specified"},
    {30, "Enter a distance to jump"},
    {31, "Distance must be numeric"},
    {32, "Heading must be numeric"},
    {33, "Heading must be in the range -360 to 360"},
    {34, "Too many parameters specified"},
    {40, "Enter the degrees of arc"},
    {41, "Enter a radius for arc"},
    {42, "Degrees of arc must be numeric"},
    {43, "Radius must be numeric"},
    {44, "Heading must be numeric"},
    {45, "Heading must be in the range -360 to 360"},
    {46, "Too many parameters specified"},
    {47, "Degrees of arc must be in the range -360 to 360"},
    {48, "Degrees of arc must not be 0, use Draw instead"},
    {50, "Enter the degrees of warp"},
    {51, "Enter a radius for warp"},
    {52, "Degrees of warp must be numeric"},
    {53, "Radius must be numeric"},
    {54, "Heading must be numeric"},
    {55, "Heading must be in the range -360 to 360"},
    {56, "Too many parameters specified"},
    {57, "Degrees of warp must be in the range -360 to 360"},
    {58, "Degrees of warp must not be 0, use Jump instead"},
    {60, "Enter a heading in relative degrees"},
    {61, "Heading must be numeric"},
    {62, "Heading must be in the range -360 to 360"},
    {63, "Absolute heading must be >= 0 and < 360"},
    {64, "Too many parameters specified"},
    {70, "Block number must be numeric"},
    {71, "Block number must be in the range 0 to 9"},
    {72, "Same bock number used twice"},
    {73, "Number of occurrences must be numeric"},
    {75, "Recursive call of block from within itself"},
    {78, "Unexpected condition 78 occured!"},
    {79, "Unexpected condition 79 occured!"},
    {80, "Block number must be numeric"},
    {81, "Block number must be in the range 0 to 9"},
    {82, "Same bock number used twice"},
    {83, "Number of occurrences must be numeric"},
    {85, "Recursive call of block from within itself"},
    {88, "Unexpected condition 88 occured!"},
    {89, "Unexpected condition 89 occured!"},
    {90, "Enter a block number 0 to 9 OR a { to start an inline block"},
    {91, "Block number must be numeric"},
    {92, "Block number out of range"},
    {93, "Block number to repeat does not exist"},
    {94, "Number of occurrences must be numeric"},
    {95, "Too many parameters specified"},
    {96, "Number of occurrences must be numeric"},
    {98, "Unexpected condition 98 occured!"},
    {99, "Unexpected condition 99 occured!"},
    {100, "Enter a shape name from the shape library"},
    {101, "Library shape name must be enclosed in quotes"},
    {102, "Shape name not found in library"},
    {103, "Too many parameters specified"},
    {104, "Scale must be numeric"},
    {105, "Library shape is not valid. Please edit library entry and correct"},
    {110, "Enter the linear distance to end of curve"},
    {111, "Enter the radius of the curve. (-)CCW (+)CW"},
    {112, "Linear distance must be numeric"},
    {113, "Radius must be numeric"},
    {114, "Heading must be numeric"},
    {115, "Heading must be in the range -360 to 360"},
    {116, "Too many parameters specified"},
    {120, "Enter the distance between the circle centers"},
    {121, "Enter the radius of the 1st circle. (-)CCW (+)CW"},
    {122, "Enter the radius of the 2nd circle. (-)IN (+)OUT"},
    {123, "Enter the heading relative to the current heading indicator"},
    {124, "Radius1 must be numeric"},
    {125, "Radius2 must be numeric"},
    {126, "Heading must be numeric"},
    {127, "Distance must be numeric"},
    {128, "Too many parameters specified"},
    {129, "Distance must be equal or greater that sum of R1 and R2"},
    {130, "Distance must be greater that R1 less R2"},
    {131, "Radius1 may not be equal to zero"},
    {132, "Radius2 may not be equal to zero"},
    {180, "Shape has too many elements to draw (more than 1000000)"},
    {190, "Shape expands too far: its blocks are repeated too many times"},
    {191, "Shape cannot be drawn with these values"},
    {192, "Variable value must not contain the variable name"},
    {193, "Shape is already being processed, please wait"},
    {194, "User hit ESC"},
    {195, "Missing value after ="},
    {196, "Missing value before ="},
    {197, "Unbalanced parser directive <...>"},
    {198, "Unbalanced parentheses (...)"},
    {199, "Block close without a block being opened"},
    {200, "Unbalanced quotes on insert \"\"...\"\""},
    {300, "Invalid structured if - must be :cond;true;false;"},
    {301, "If statement condition comparitor must be = or < or >"},
    {1000, "Unbalanced parentheses (...) in formula"},
    {1001, "Decimal error in formula"},
    {1002, "Syntax error in formula"},
    {1003, "Use period as decimal separator regardless of locale"},
    {1004, "Non numeric value in formula"},
};

}  // namespace

std::string ShapeResultMessage(int code) {
    if (code >= 2000 && code <= 2999)
        return "Error number " + std::to_string(code) + " returned from formula";
    std::size_t lo = 0, hi = std::size(kMessages);
    while (lo < hi) {
        std::size_t mid = (lo + hi) / 2;
        if (kMessages[mid].code < code) lo = mid + 1;
        else hi = mid;
    }
    if (lo < std::size(kMessages) && kMessages[lo].code == code) return kMessages[lo].text;
    return "An unexpected condition " + std::to_string(code) + " occured! Please report this error.";
}

}  // namespace morv
