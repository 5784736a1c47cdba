// Wizard files: the folder listing, a file read into a form, the slot texts
// that "OK" writes, the slot checks of "OK", and where links may lead.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "core/globals.h"
#include "core/tracer.h"
#include "platform/scripted_message_box.h"
#include "sdl/wizard.h"

namespace morv {
namespace {

namespace fs = std::filesystem;

const std::string kData = std::string(MORV_TEST_DATA) + "/wizards";

// Gives each test a folder of its own under the system's temporary directory and removes it with
// its contents afterwards. Touch writes the files a test lists or loads, and Files cuts the
// listing down to file names so that filters can be compared.
class WizardFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs that run at the same time apart; rand() separates the
        // tests within one process.
        dir = fs::temp_directory_path() / ("morv-wiz-" + std::to_string(::getpid()) + "-" + std::to_string(rand()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    void Touch(const std::string& name, const std::string& text = "<wizard/>") {
        // The stream is a temporary that closes at the end of this statement, so the text is on
        // disk before a test reads the file.
        std::ofstream(dir / name) << text;
    }
    std::vector<std::string> Files(const std::string& filter) {
        std::vector<std::string> out;
        for (const auto& e : ListWizards(dir.string(), filter)) out.push_back(e.file);
        return out;
    }
    fs::path dir;
};

TEST_F(WizardFolderTest, ListsOnlyMvzFilesThroughTheFilter) {
    Touch("a.mvz");
    Touch("B.MVZ");
    Touch("c.txt");
    fs::create_directories(dir / "folder.mvz");
    // Three of the four entries drop out: B.MVZ because the extension is matched by case, c.txt by
    // its extension, and folder.mvz because it is a directory.
    auto list = ListWizards(dir.string(), "");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].file, "a.mvz");
    // Captions are filled up with blanks to 50 characters, here one letter and 49 blanks.
    EXPECT_EQ(list[0].caption, "a" + std::string(49, ' '));

    for (const char* f : {"Gear.mvz", "Hinge.mvz", "Bolt.mvz"}) Touch(f);
    // The filter matches anywhere in the name and ignores case, so "ge" finds the start of Gear
    // and the end of Hinge.
    EXPECT_EQ(Files("ge"), (std::vector<std::string>{"Gear.mvz", "Hinge.mvz"}));
    EXPECT_EQ(Files("GE"), Files("ge"));
    // The four are a.mvz from above and the three new files; B.MVZ still does not count.
    EXPECT_EQ(Files("").size(), 4u);
    EXPECT_TRUE(Files("zz").empty());
}

TEST_F(WizardFolderTest, CaptionsAreTheNameUpToItsFirstPointIn50Characters) {
    EXPECT_EQ(WizardCaption("gear.small.mvz"), "gear" + std::string(46, ' '));
    const std::string sixty(60, 'x');
    EXPECT_EQ(WizardCaption(sixty + ".mvz"), std::string(50, 'x'));
    // A folder that does not exist is an error, not an empty list.
    EXPECT_THROW(ListWizards((dir / "missing").string(), ""), MorvError);
}

TEST_F(WizardFolderTest, TheFolderIsFoundBesideTheProgramOrInAnInstalledTree) {
    fs::create_directories(dir / "bin");
    // Neither place exists yet, and the answer is still the path beside the program.
    EXPECT_EQ(WizardFolder((dir / "bin").string()), (dir / "bin" / "Wizards").string());
    fs::create_directories(dir / "share" / "morv" / "Wizards");
    // The installed tree is looked for next to the program's own folder: from bin one level up and
    // down into share/morv.
    EXPECT_EQ(WizardFolder((dir / "bin").string()), (dir / "share" / "morv" / "Wizards").string());
    fs::create_directories(dir / "bin" / "Wizards");
    // With both folders present, the one beside the program wins.
    EXPECT_EQ(WizardFolder((dir / "bin").string()), (dir / "bin" / "Wizards").string());
}

TEST(WizardFile, ReadsTheFormOfAFile) {
    const WizardForm f = LoadWizard(kData, "plate.mvz", false, "/opt/morv");
    EXPECT_EQ(f.fault, "");
    EXPECT_EQ(f.title, "Plate with holes");
    EXPECT_EQ(f.AuthorLabel(), "Drawn by:  A. Maker");
    EXPECT_EQ(f.pictures, (std::vector<std::string>{kData + "/plate.png", kData + "/holes.png"}));
    EXPECT_TRUE(f.pictureStepper);
    EXPECT_EQ(f.links[0], "https://example.org/plate");
    EXPECT_EQ(f.linkCaptions[0], "Read more");
    EXPECT_EQ(f.linkCaptions[1], "Link 2");
    EXPECT_EQ(f.paramCount, 5);
    const WizardRow& combo = f.rows[2];
    EXPECT_EQ(combo.kind, WizardRow::Combo);
    EXPECT_EQ(combo.choices.size(), 4u);
    EXPECT_EQ(combo.selected, 2);  // the default 2.5 goes to the even neighbour
    EXPECT_FALSE(f.rows[3].visible);
    EXPECT_EQ(f.shapes.size(), 3u);
}

// The slot texts of the file, inch and metric: golden.
TEST(WizardFile, GivesTheSlotTextsOfEachShape) {
    // The dashes end without a line break, so the text of the shape follows them on the same line.
    const std::string sep = "\r\n'------------------------------";
    // A parameter is written only for the shapes it serves: W goes to all three, H to the first, N
    // to the second, R and D to the third.
    const std::vector<std::string> inch = {
        "'Plate outline\r\n<W=100>\r\n<H=50>\r\n" + sep + "D(W) A90,0 D(H)",
        "<W=100>\r\n<N=6>\r\n" + sep + "R(N){D1}",
        "'Holes\r\n<W=100>\r\n<R=3>\r\n<D=5>\r\n" + sep + "'radius\r\nC(R),0",
    };
    EXPECT_EQ(WizardSlotTexts(LoadWizard(kData, "plate.mvz", false, "")), inch);
    // In metric W becomes 100 * 25.4 = 2540 and D1 in the second shape becomes D25.4. H, R and D
    // keep their numbers, N is 4 in place of 6, and a length given as an expression, such as D(W),
    // stays as written.
    const std::vector<std::string> metric = {
        "'Plate outline\r\n<W=2540>\r\n<H=50>\r\n" + sep + "D(W) A90,0 D(H)",
        "<W=2540>\r\n<N=4>\r\n" + sep + "R(N){D25.4}",
        "'Holes\r\n<W=2540>\r\n<R=3>\r\n<D=5>\r\n" + sep + "'radius\r\nC(R),0",
    };
    EXPECT_EQ(WizardSlotTexts(LoadWizard(kData, "plate.mvz", true, "")), metric);

    // What the user chose and typed goes in, without its blanks.
    WizardForm f = LoadWizard(kData, "plate.mvz", false, "");
    f.rows[0].value = "  80 ";
    // The first entry of the list stands for 2, which shows up as N in the second shape.
    f.rows[2].Select(0);
    EXPECT_EQ(WizardSlotTexts(f)[1], "<W=80>\r\n<N=2>\r\n" + sep + "R(N){D1}");
}

// The text of an element is all the text below it, in document order,
// however deep the elements nest.
TEST(WizardFile, TakesTheTextOfNestedElementsAtAnyDepth) {
    // The CDATA section counts as text, the empty element adds nothing, and the blanks at both
    // ends are dropped.
    EXPECT_EQ(ReadWizard("<wizard><title> a<b>b<c>c</c><![CDATA[d]]></b><e/>e </title></wizard>", "", false, "").title,
              "abcde");
    const int n = 100000;  // far beyond what the stack of a recursive walk holds
    std::string deep = "<wizard><title>";
    for (int i = 0; i < n; ++i) deep += "<a>";
    deep += "x";
    for (int i = 0; i < n; ++i) deep += "</a>";
    const WizardForm f = ReadWizard(deep + "</title><SDL><shape>D1</shape></SDL></wizard>", "", false, "");
    EXPECT_EQ(f.fault, "");
    EXPECT_EQ(f.title, "x");
    // The shape stands after the deep title, so reading must have gone on normally once the
    // nesting closed.
    EXPECT_EQ(f.shapes, std::vector<std::string>{"D1"});
}

// LoadWizard reports a bad file through fault and still returns the form. paramCount includes the
// row that failed: odd.mvz has one good parameter and then a list of three items, which cannot be
// split into pairs, so it gives 2. Its shape comes after the fault and is not read.
TEST_F(WizardFolderTest, AFaultKeepsWhatWasReadBeforeIt) {
    struct Case {
        const char* file;
        const char* text;
        int shapes;
        int paramCount;
    } cases[] = {
        {"broken.mvz", "<wizard><title>x</wizard>", 0, 0},
        {"other.mvz", "<gizmo/>", 0, 0},
        {"odd.mvz",
         "<wizard><parameters><param><prompt>A</prompt><variable>A</variable></param>"
         "<combo><prompt>B</prompt><clist>One,1,Two</clist></combo></parameters><SDL><shape>D1</shape></SDL></wizard>",
         0, 2},
        {"notnumber.mvz", "<wizard><parameters><combo><prompt>B</prompt><clist>One,x</clist></combo></parameters></wizard>",
         0, 1},
        {"default.mvz", "<wizard><parameters><combo><prompt>B</prompt><clist>One,1</clist><default>3</default></combo>"
                        "</parameters></wizard>",
         0, 1},
        {"mshape.mvz", "<wizard><SDL><mshape>D1</mshape><shape>D2</shape></SDL></wizard>", 0, 0},
        // Defaults no whole number reaches: none may wrap round into an entry.
        {"huge.mvz", "<wizard><parameters><combo><prompt>B</prompt><clist>One,1</clist><default>4294967296</default>"
                     "</combo></parameters></wizard>",
         0, 1},
        {"vast.mvz", "<wizard><parameters><combo><prompt>B</prompt><clist>One,1</clist><default>9999999999999999999999"
                     "</default></combo></parameters></wizard>",
         0, 1},
        {"negative.mvz", "<wizard><parameters><combo><prompt>B</prompt><clist>One,1</clist><default>-0.6</default>"
                         "</combo></parameters></wizard>",
         0, 1},
    };
    for (const Case& c : cases) {
        Touch(c.file, c.text);
        const WizardForm f = LoadWizard(dir.string(), c.file, true, "");
        EXPECT_NE(f.fault, "") << c.file;
        EXPECT_EQ(static_cast<int>(f.shapes.size()), c.shapes) << c.file;
        EXPECT_EQ(f.paramCount, c.paramCount) << c.file;
    }
    // A file that is not there is reported in the same way, without an exception.
    EXPECT_NE(LoadWizard(dir.string(), "none.mvz", false, "").fault, "");

    // Rows beyond the form's fourteen (twelve for drop-down lists).
    std::string rows = "<wizard><parameters>";
    for (int i = 0; i < 14; ++i) rows += "<param><prompt>P</prompt><variable>V" + std::to_string(i) + "</variable></param>";
    // The fifteenth row raises the fault and is not counted, so paramCount stays at 14.
    Touch("rows.mvz", rows + "<param><prompt>X</prompt></param></parameters></wizard>");
    WizardForm f = LoadWizard(dir.string(), "rows.mvz", false, "");
    EXPECT_NE(f.fault, "");
    EXPECT_EQ(f.paramCount, 14);
    std::string combos = "<wizard><parameters>";
    // These elements only take up places, so that the drop-down list comes thirteenth.
    for (int i = 0; i < 12; ++i) combos += "<x/>";
    Touch("combo.mvz", combos + "<combo><prompt>X</prompt></combo></parameters></wizard>");
    EXPECT_NE(LoadWizard(dir.string(), "combo.mvz", false, "").fault, "");
}

TEST_F(WizardFolderTest, PicturesStayInsideTheFolder) {
    // Three of the four names lead out of the folder: by "..", by an absolute path and by ".."
    // with a backslash. The fourth stays although no such file exists, so the list is judged by
    // the paths alone.
    Touch("pics.mvz", "<wizard><graphic>../secret.png,/etc/passwd,sub/ok.png,..\\up.png</graphic></wizard>");
    WizardForm f = LoadWizard(dir.string(), "pics.mvz", false, "");
    EXPECT_EQ(f.pictures, std::vector<std::string>{(dir / "sub/ok.png").string()});
    // One picture is left, so there is nothing to step through.
    EXPECT_FALSE(f.pictureStepper);
    Touch("none.mvz", "<wizard><graphic></graphic></wizard>");
    EXPECT_EQ(LoadWizard(dir.string(), "none.mvz", false, "").pictures,
              std::vector<std::string>{(dir / "NoImage.jpg").string()});
}

TEST_F(WizardFolderTest, LinksOpenOnlyWebAndMailAddressesAndDocumentsOfTheFolder) {
    Touch("guide.txt", "help");
    fs::create_directories(dir / "docs");
    Touch("docs/more.txt", "more");
    // This file really exists beside the folder, so the link to it is refused for its place and
    // not because it is missing. The folder's unique name in it keeps parallel runs apart.
    std::ofstream(dir.parent_path() / ("outside-" + dir.filename().string())) << "x";
    struct Case {
        std::string link;
        WizardLink::Kind kind;
    } cases[] = {
        {"https://example.org/a?b=c", WizardLink::Url},
        {"HTTP://example.org", WizardLink::Url},
        {"mailto:someone@example.org", WizardLink::Url},
        {"guide.txt", WizardLink::Document},
        {(dir / "docs" / "more.txt").string(), WizardLink::Document},
        {"docs/../guide.txt", WizardLink::Document},
        {"../outside-" + dir.filename().string(), WizardLink::Refused},
        {"/bin/sh", WizardLink::Refused},
        {"missing.txt", WizardLink::Refused},
        {"docs", WizardLink::Refused},
        {"file:///etc/passwd", WizardLink::Refused},
        {"javascript:alert(1)", WizardLink::Refused},
        {"calc.exe", WizardLink::Refused},
        {"", WizardLink::Refused},
        {"https://", WizardLink::Refused},
    };
    for (const Case& c : cases) EXPECT_EQ(ClassifyWizardLink(c.link, dir.string()).kind, c.kind) << c.link;
    // The target is the resolved path, so the expectation is made canonical too; the temporary
    // directory may itself be reached through a symbolic link.
    EXPECT_EQ(ClassifyWizardLink("guide.txt", dir.string()).target, fs::canonical(dir / "guide.txt").string());
    // The file lies outside dir, so TearDown would not remove it.
    fs::remove(dir.parent_path() / ("outside-" + dir.filename().string()));
}

// Supplies forms with one parameter and a chosen number of shapes, a message box with scripted
// answers, and a build callback that only records slot numbers. Results are read from the global
// ShapeSlots, which this fixture does not reset, so a test should set the slots it relies on.
class WizardApplyTest : public ::testing::Test {
protected:
    WizardForm Form(int shapes) {
        WizardForm f;
        // The "0" is the list of shapes that W serves, so only the first shape gets the line
        // <W=25>.
        f.rows[0] = {WizardRow::Param, true, "Width", "25", "W", "0", {}, -1};
        f.paramCount = 1;
        for (int i = 0; i < shapes; ++i) f.shapes.push_back("D(W)");
        return f;
    }
    WizardApply Apply(const WizardForm& f, int first) {
        return ApplyWizard(f, first, box, [this](int s) { built.push_back(s); });
    }
    ScriptedMessageBox box;
    std::vector<int> built;
};

TEST_F(WizardApplyTest, WritesEachShapeIntoItsSlotAndBuildsIt) {
    // Starts as a different source, so the check below shows that writing a shape turns the slot
    // into an SDL one.
    ShapeSlots[4].source = ssCAD;
    EXPECT_EQ(Apply(Form(2), 3), WizardApply::Written);
    EXPECT_EQ(built, (std::vector<int>{3, 4}));
    // The empty line arises because the parameter line ends with a break and the dashes begin with
    // one.
    EXPECT_EQ(ShapeSlots[3].sdltext, "<W=25>\r\n\r\n'------------------------------D(W)");
    EXPECT_EQ(ShapeSlots[4].sdltext, "\r\n'------------------------------D(W)");  // W serves shape 0 only
    EXPECT_EQ(ShapeSlots[4].source, ssSDL);
    EXPECT_TRUE(ShapeSlots[4].active);
    EXPECT_TRUE(box.shown.empty());
}

TEST_F(WizardApplyTest, NeverWritesBeyondSlot9) {
    // Two shapes from slot 9 on would need slot 10. The whole form is refused before anything is
    // written, so slot 9 stays empty although the first shape would fit there.
    EXPECT_EQ(Apply(Form(2), 9), WizardApply::Refused);
    EXPECT_EQ(Apply(Form(1), 10), WizardApply::Refused);
    EXPECT_EQ(box.shown.size(), 2u);
    EXPECT_TRUE(built.empty());
    EXPECT_EQ(ShapeSlots[9].sdltext, "");
    EXPECT_EQ(ShapeSlots[10].sdltext, "");
    // A single shape still fits into the last slot.
    EXPECT_EQ(Apply(Form(1), 9), WizardApply::Written);
}

TEST_F(WizardApplyTest, AsksBeforeItReplacesShapesInTheFollowingSlots) {
    ShapeSlots[2].sdltext = "D1";
    ShapeSlots[3].sdltext = "' only a comment";
    ShapeSlots[1].sdltext = "D7";  // the current slot: the wizard command asked already
    box.answers = {mb::No};
    EXPECT_EQ(Apply(Form(3), 1), WizardApply::Declined);
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_NE(box.shown[0].text.find("(2)"), std::string::npos);
    // After No nothing at all changes, not even the current slot, and nothing is built.
    EXPECT_EQ(ShapeSlots[1].sdltext, "D7");
    EXPECT_EQ(ShapeSlots[2].sdltext, "D1");
    EXPECT_TRUE(built.empty());
    box.answers = {mb::Yes};
    // The same form with Yes replaces all three slots and builds them in rising order.
    EXPECT_EQ(Apply(Form(3), 1), WizardApply::Written);
    EXPECT_EQ(built, (std::vector<int>{1, 2, 3}));
}

}  // namespace
}  // namespace morv
