/*
 * Runs the help service against a temporary folder of tiny topic pages, with a recording viewer
 * and a scripted message box in place of real windows. A test sets the CurrentHelpID global, calls
 * the service and compares the recorded entries in order, so the page chosen and the number of
 * calls are both checked. Popup text parsing, the scoped help context and the search for the help
 * folder are tested without the fixture.
 */
#include "mainwin/help.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/globals.h"
#include "platform/scripted_message_box.h"

using namespace morv;
namespace fs = std::filesystem;

namespace {

// The prefix tells a page shown from disk apart from plain text, so one list keeps both kinds in
// call order.
struct RecordingViewer : IHelpViewer {
    void ShowFile(const std::string& path) override { shown.push_back("file:" + path); }
    void ShowText(const std::string& text) override { shown.push_back("text:" + text); }
    std::vector<std::string> shown;
};

class HelpTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep tests that run side by side out of each other's
        // folders.
        folder = fs::temp_directory_path() /
                 ("morv-help-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        for (const char* f : {"contents.html", "100.html", "1010.html", "9020.html"}) std::ofstream(folder / f) << "<p>x</p>";
    }
    void TearDown() override { fs::remove_all(folder); }
    std::string File(const char* name) const { return "file:" + (folder / name).string(); }
    fs::path folder;
    RecordingViewer viewer;
    ScriptedMessageBox box;
};

}  // namespace

TEST_F(HelpTest, F1ShowsTheTopicOfTheContextAndAMissingTopicSaysSo) {
    HelpService help(folder.string(), viewer, box);
    help.DispHelp();  // no context yet: the About topic, which becomes the context
    EXPECT_EQ(CurrentHelpID, 100);
    CurrentHelpID = 1010;
    help.DispHelp();
    // The folder has no 1234.html, so this call must hand kNoHelpText to the viewer and leave the
    // message box unused.
    CurrentHelpID = 1234;
    help.DispHelp();
    help.ShowContents();
    EXPECT_EQ(viewer.shown, (std::vector<std::string>{File("100.html"), File("1010.html"),
                                                      std::string("text:") + kNoHelpText, File("contents.html")}));
    EXPECT_EQ(std::string(kNoHelpText), "No help available for this item.\nTry F1 or Menu->Help->Contents for help.");
    EXPECT_TRUE(box.shown.empty());
}

TEST_F(HelpTest, CommandLabelsOpenTheirCommandsTopic) {
    HelpService help(folder.string(), viewer, box);
    help.ShowCommandHelp(0);   // "H [=] heading"
    help.ShowCommandHelp(16);  // "[ ^ ]": none
    help.ShowCommandHelp(20);
    // Three calls leave one entry: a label with no page to show adds nothing, not even the
    // kNoHelpText that DispHelp gives.
    EXPECT_EQ(viewer.shown, std::vector<std::string>{File("9020.html")});
    EXPECT_EQ(LabelTopic(11), 9150);
    EXPECT_EQ(LabelTopic(19), 9006);
}

TEST_F(HelpTest, WithoutTheHelpFolderTheUserIsToldAndNothingShows) {
    HelpService help((folder / "gone").string(), viewer, box);
    help.DispHelp();
    EXPECT_TRUE(viewer.shown.empty());
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].title, "HTML Help Class");
    EXPECT_EQ(box.shown[0].text, "The file " + (folder / "gone" / "contents.html").string() +
                                     " does not exist.\r\nPlease make sure the correct path and file name have been "
                                     "specified.");
}

TEST_F(HelpTest, PopupTextsByControlName) {
    // The doubled backslash writes the two characters backslash and n, which become a line break
    // inside the text. Real line ends, with or without a carriage return, separate the entries.
    std::ofstream(folder / "popups.txt") << "# control\ttext\r\ntxtCAD\tThe shape program.\\nTyped here.\r\n"
                                            "\r\nbroken line\nempty\t\n";
    HelpService help(folder.string(), viewer, box);
    EXPECT_EQ(help.PopupText("txtCAD"), "The shape program.\nTyped here.");
    EXPECT_EQ(help.PopupText("empty"), kNoHelpText);
    EXPECT_EQ(help.PopupText("broken line"), kNoHelpText);
    // This line has a tab too, so it would be found as an entry if the leading # did not exclude
    // it.
    EXPECT_EQ(help.PopupText("# control"), kNoHelpText);
    HelpService none((folder / "gone").string(), viewer, box);
    EXPECT_EQ(none.PopupText("txtCAD"), kNoHelpText);
}

// Every "\n" of a text is a line break, a backslash before it included.
TEST(PopupTexts, EveryEscapedLineBreakIsALineBreak) {
    std::string line = "txtCAD\t\\\\n";
    for (int i = 0; i < 1000; ++i) line += "\\n";
    const auto texts = ParsePopupTexts(line + "\r\nother\tx");
    // Two backslashes and an n give one backslash and a line break; the 1000 pairs after them give
    // 1000 more breaks.
    EXPECT_EQ(texts.at("txtCAD"), "\\\n" + std::string(1000, '\n'));
    EXPECT_EQ(texts.at("other"), "x");
}

TEST(HelpContextScope, GivesTheContextBackHoweverTheWindowCloses) {
    CurrentHelpID = 1010;
    {
        HelpContextScope about(100);
        EXPECT_EQ(CurrentHelpID, 100);
        {
            HelpContextScope gcode(1050);
            EXPECT_EQ(CurrentHelpID, 1050);
        }
        EXPECT_EQ(CurrentHelpID, 100);
    }
    EXPECT_EQ(CurrentHelpID, 1010);
    {
        HelpContextScope about(100);
        CurrentHelpID = 1030;  // a page change while the window stays open
    }
    // The scope restores 1010 only if its own 100 is still in place, so the newer 1030 stays.
    EXPECT_EQ(CurrentHelpID, 1030);
}

TEST(HelpFolder, BesideTheProgramOrInTheInstalledShareFolder) {
    auto only = [](std::string folder) { return [folder](const std::string& p) { return p == folder; }; };
    EXPECT_EQ(HelpFolderFor("/opt/morv", only("/opt/morv/help")), "/opt/morv/help");
    EXPECT_EQ(HelpFolderFor("/usr/bin", only("/usr/share/morv/help")), "/usr/share/morv/help");
    EXPECT_EQ(HelpFolderFor("/usr/bin", only("")), "/usr/bin/help");
}
