#pragma once
// Wizards: XML files (.mvz) in the folder "Wizards" that ask for a few
// values and write shape programs into consecutive shape slots. Here the
// folder listing, the file read into a form (title, pictures, links,
// fourteen parameter rows, shape texts) and the slot texts that "OK"
// writes; the windows only show a form and hand its values back.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace morv {

class IMessageBox;

// The folder of wizards: "Wizards" beside the program, or, in an installed
// tree, share/morv/Wizards beside the program's bin folder. The first that
// exists; the one beside the program when neither does.
std::string WizardFolder(const std::string& programDir);

// One button of the selection window.
struct WizardListEntry {
    std::string file;     // the file name, without folder
    std::string caption;  // the name up to its first ".", 50 characters
};

// The caption of a wizard file: its name up to the first ".", cut to 50
// characters and padded with blanks to 50.
std::string WizardCaption(const std::string& fileName);

// The wizard files of a folder (extension "mvz", exactly) whose names hold
// the filter (letters compared without regard to case), sorted by name.
// Fails (MorvError) when the folder cannot be listed.
std::vector<WizardListEntry> ListWizards(const std::string& folder, const std::string& filter);

struct WizardChoice {
    std::string text;
    std::int32_t value = 0;
};

// One parameter row of the form.
struct WizardRow {
    enum Kind { None, Param, Combo };
    Kind kind = None;
    bool visible = false;       // the row has a prompt
    std::string prompt;
    std::string value;          // the text box's text, or the chosen entry's number
    std::string variable;
    std::string shapeList;      // the shapes that receive the variable ("012")
    std::vector<WizardChoice> choices;
    int selected = -1;          // the chosen entry of a drop-down row

    // Chooses entry i of a drop-down row; the row's value becomes its number.
    void Select(int i);
};

inline constexpr int kWizardRows = 14;
inline constexpr int kWizardComboRows = 12;  // drop-down lists exist in rows 0 to 11

struct WizardForm {
    std::string title, desc;
    std::string author, accolade;
    std::vector<std::string> pictures;  // paths; the first is shown
    bool pictureStepper = false;        // "Image" and its up-down: two or more pictures
    std::array<std::string, 4> links{};
    std::array<std::string, 4> linkCaptions{"Link 1", "Link 2", "Link 3", "Link 4"};
    std::array<WizardRow, kWizardRows> rows{};
    int paramCount = 0;  // one more than the last row with a prompt
    std::vector<std::string> shapes;
    std::array<std::string, 11> comments{};
    // Why reading stopped early ("" when the file was read whole): the form
    // keeps what was read before.
    std::string fault;

    // The author line ("" when there is no author).
    std::string AuthorLabel() const;
};

// Reads a wizard file. metric: the setting Metric (the m... variants are
// used). programDir replaces "[AppPath]" in links. A file that is missing
// or not a wizard, and a fault inside it, are told in form.fault.
WizardForm LoadWizard(const std::string& folder, const std::string& fileName, bool metric,
                      const std::string& programDir);

// The same for the text of a wizard file.
WizardForm ReadWizard(const std::string& xml, const std::string& folder, bool metric, const std::string& programDir);

// The text "OK" writes into the slot of each shape, in shape order.
std::vector<std::string> WizardSlotTexts(const WizardForm& form);

// What pressing "OK" did.
enum class WizardApply { Written, Refused, Declined };

// "OK": writes the shapes into slots first, first + 1, ... and builds each
// slot through build(slot) (ProcessCAD). Refused with a message when the
// shapes need more slots than remain up to slot 9 (the spare slot 10 is
// never written); asks before it overwrites shapes in the slots after the
// first (the wizard command asked for the first) and writes nothing on No.
WizardApply ApplyWizard(const WizardForm& form, int first, IMessageBox& box,
                        const std::function<void(int slot)>& build);

// Where a link button leads.
struct WizardLink {
    enum Kind { Refused, Url, Document };
    Kind kind = Refused;
    std::string target;  // the URL, or the document's full path
};
// Only http, https and mailto URLs, and existing documents inside the
// wizard folder, are opened; anything else is refused.
WizardLink ClassifyWizardLink(const std::string& link, const std::string& wizardFolder);

}  // namespace morv
