// The name a save dialog returns for the name typed: the default extension
// added by its rule, once.
#include "platform/file_dialog.h"

#include <gtest/gtest.h>

using namespace morv;

TEST(SaveName, TheDefaultExtensionIsAddedByItsRule) {
    struct Case {
        const char* suffix;
        SuffixRule rule;
        const char* typed;
        const char* name;
    };
    // UnlessThisOne adds the extension unless the name already ends in it in the same case, so
    // job.MVJ gets a second one. WhenNone respects any extension, as with export1.r12. A dot in a
    // folder name does not count, and an empty name or suffix adds nothing.
    const Case cases[] = {
        {"mvj", SuffixRule::UnlessThisOne, "/p/pito", "/p/pito.mvj"},
        {"mvj", SuffixRule::UnlessThisOne, "/p/pito.mvj", "/p/pito.mvj"},
        {"mvj", SuffixRule::UnlessThisOne, "/p/job.MVJ", "/p/job.MVJ.mvj"},
        {"mvj", SuffixRule::UnlessThisOne, "/p.d/job", "/p.d/job.mvj"},
        {"dxf", SuffixRule::WhenNone, "/p/export1", "/p/export1.dxf"},
        {"dxf", SuffixRule::WhenNone, "/p/export1.r12", "/p/export1.r12"},
        {"dxf", SuffixRule::WhenNone, "/p.d/export1", "/p.d/export1.dxf"},
        {"", SuffixRule::WhenNone, "/p/plain", "/p/plain"},
        {"dxf", SuffixRule::WhenNone, "", ""},
    };
    for (const Case& c : cases) {
        FileDialogRequest r;
        r.defaultSuffix = c.suffix;
        r.suffixRule = c.rule;
        const std::string name = SaveNameFor(r, c.typed);
        EXPECT_EQ(name, c.name) << c.typed;
        // A finished name may pass through the rule again, so the second pass must change nothing.
        EXPECT_EQ(SaveNameFor(r, name), name) << c.typed << ": added once";
    }
}
