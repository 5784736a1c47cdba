#include "ops/units.h"

#include <gtest/gtest.h>

namespace morv {
namespace {

// Every box of the operation panel with a caption names its unit: lengths
// and feeds in the program's, times and angles in their own; counts none.
TEST(Units, EveryCaptionHasTheUnitOfWhatIsTyped) {
    const ProgramUnits inch = ProgramUnitsOf(false), mm = ProgramUnitsOf(true);
    struct Case {
        const char* caption;
        const char* inch;
        const char* mm;
    } const cases[] = {
        {"Full Depth", "in", "mm"},     {"Z axis Step", "in", "mm"},       {"Z Mat Top", "in", "mm"},
        {"Retract", "in", "mm"},        {"Peck Step", "in", "mm"},         {"Kerf Dia.", "in", "mm"},
        {"Feed", "in/min", "mm/min"},   {"Dwell Time", "s", "s"},          {"Start Angle", "deg", "deg"},
        {"Deg/occur", "deg", "deg"},    {"Occurence", "", ""},             {"Stock to leave", "in", "mm"},
        {"A-axis stock dia.", "in", "mm"}, {"Axis units in 360", "", ""}, {"Length of Cut", "in", "mm"},
        {"Nr. Teeth", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(InputUnit(c.caption, inch), c.inch) << c.caption;
        EXPECT_EQ(InputUnit(c.caption, mm), c.mm) << c.caption;
    }
}

}  // namespace
}  // namespace morv
