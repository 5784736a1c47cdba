/*
 * Runs ValidateKeyPurgeText over a table of inputs, filtering by an allowed list or, where that is
 * empty, a purge list.
 */
#include "core/validate.h"

#include <gtest/gtest.h>

using namespace morv;

TEST(ValidateKeyPurgeText, FiltersByAllowedOrPurgeList) {
    struct Case {
        std::string text, allowed, purge;
        // With keepLineBreaks, CR and LF pass though allowed lacks them; without keepControl a tab
        // is dropped, yet \x1b stays when both lists are empty.
        bool keepControl, keepLineBreaks;
        std::string expected;
    } cases[] = {
        {"12a.5\t\r\n", "1234567890.-", "", false, true, "12.5\r\n"},
        {"12a.5\t\r\n", "1234567890.-", "", false, false, "12.5"},
        {"1.2.3--5", "1234567890.-", "", false, true, "1.2.3--5"},
        {"axbycz", "", "xyz", false, false, "abc"},
        {"a\x1b" "b\tc", "", "", false, false, "a\x1b" "bc"},
        {"a\tb", "", "", true, false, "a\tb"},
        {"Aabc", "abc", "", false, false, "abc"},
        {"", "123", "", false, false, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ValidateKeyPurgeText(c.text, c.allowed, c.purge, c.keepControl, c.keepLineBreaks), c.expected)
            << c.text;
}
