/*
 * Reads a wizard, an XML document with the root element "wizard", into a WizardForm and turns the
 * filled form into programs in the shape slots. LoadWizard and ReadWizard differ in where the XML
 * comes from; both go through ReadDocument, which hands the parameters and the SDL to one Reader
 * writing into the same form. A fault in the document is stored in the form and ends the reading,
 * so a caller has to look at it before using the rest. ApplyWizard makes its checks first, then
 * writes the global ShapeSlots and calls build for each slot written.
 */
#include "sdl/wizard.h"

#include <pugixml.hpp>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>

#include "core/globals.h"
#include "core/numtext.h"
#include "core/string_builder.h"
#include "core/tracer.h"
#include "platform/message_box.h"
#include "sdl/sdl_text.h"

namespace morv {

namespace fs = std::filesystem;

namespace {

// Changes ASCII letters only and keeps the length, so a position found in the result also fits the
// original text.
std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return s;
}

// The caller chooses the blanks: WizardSlotTexts passes a space alone, which keeps line breaks at
// the ends.
std::string Trim(const std::string& s, const char* blanks = " \t\r\n") {
    const std::size_t b = s.find_first_not_of(blanks);
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(blanks) - b + 1);
}

// The text content of an element, as the DOM gives it, trimmed: the text
// of every element below it in document order. The walk keeps no stack of
// its own, so a file nested a million levels deep costs no more than a flat
// one.
std::string TextOf(const pugi::xml_node& node) {
    std::string out;
    pugi::xml_node n = node.first_child();
    while (n) {
        if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) out += n.value();
        // An element without children falls through to the climb below, like a text node.
        if (n.type() == pugi::node_element && n.first_child()) {
            n = n.first_child();
            continue;
        }
        // On to the next node in document order, climbing out of finished
        // elements, never above the element itself.
        while (n && !n.next_sibling()) {
            // Reaching the starting element again means its whole content has been read; the null
            // node then ends the outer loop.
            n = n.parent();
            if (n == node) n = pugi::xml_node();
        }
        if (n) n = n.next_sibling();
    }
    return Trim(out);
}

// A picture name that stays inside the wizard folder.
bool SafePictureName(const std::string& name) {
    // A leading slash or backslash would start at a root, and a colon could name a drive.
    if (name.empty() || name[0] == '/' || name[0] == '\\' || name.find(':') != std::string::npos) return false;
    const fs::path p(name);
    if (p.is_absolute() || p.has_root_name()) return false;
    // Backslashes become slashes first, so that ".." is also found as a part on systems where a
    // backslash is an ordinary character. Only a whole part counts: "..a.jpg" passes, "a/../b.jpg"
    // does not.
    for (const auto& part : fs::path(ReplaceAll(name, "\\", "/")))
        if (part == "..") return false;
    return true;
}

// A whole number of the text, or nothing.
std::optional<std::int32_t> WholeNumber(const std::string& text) {
    auto v = ParseNumber(text);
    // The range is tested before the cast, since casting a double that does not fit an int32_t is
    // undefined. A fraction is rounded, half to even: 2.5 gives 2 and 3.5 gives 4.
    if (!v || *v < -2147483648.0 || *v > 2147483647.0) return std::nullopt;
    return static_cast<std::int32_t>(RoundHalfEven(*v));
}

// Fills the parameter rows and shapes of a form it does not own; the form must outlive it. Params
// and Sdl return false once a fault is set, and what was read before the fault stays in the form.
class Reader {
public:
    Reader(WizardForm& form, bool metric) : f_(form), metric_(metric) {}

    // WalkThruParams: false when a fault ended it.
    bool Params(const pugi::xml_node& parameters) {
        MORV_TRACE("WalkThruParams");
        int r = -1;
        for (pugi::xml_node rowNode = parameters.first_child(); rowNode; rowNode = rowNode.next_sibling()) {
            // Counted before any test, so an empty or unknown element still uses up a row: a
            // param, an empty param and a combo fill rows 0 and 2.
            ++r;
            if (!rowNode.first_child()) continue;
            const std::string kind = rowNode.name();
            if (kind != "param" && kind != "combo") continue;
            const bool combo = kind == "combo";
            if (r >= (combo ? kWizardComboRows : kWizardRows))
                return Fault("Row " + std::to_string(r) + " is beyond the rows of the form (\"" + kind + "\")");
            WizardRow& row = f_.rows[static_cast<std::size_t>(r)];
            row.kind = combo ? WizardRow::Combo : WizardRow::Param;
            for (pugi::xml_node c = rowNode.first_child(); c; c = c.next_sibling()) {
                if (c.type() != pugi::node_element) continue;
                const std::string name = c.name();
                const std::string text = TextOf(c);
                if (name == "prompt") {
                    row.prompt = text;
                    row.visible = true;
                    // Only a missing list gets the default, so slist may stand before or after
                    // prompt.
                    if (row.shapeList.empty()) row.shapeList = "0";
                    // The last row with a prompt sets the count; rows after it are not written by
                    // WizardSlotTexts.
                    f_.paramCount = r + 1;
                } else if (name == "variable") {
                    row.variable = text;
                } else if (name == "slist") {
                    if (!text.empty()) row.shapeList = text;
                } else if (!combo && (name == "value" || (name == "mvalue" && metric_ && !text.empty()))) {
                    // The last matching element wins, so an mvalue takes effect only when it
                    // follows the value.
                    row.value = text;
                } else if (combo && (name == "clist" || (name == "mclist" && metric_ && !text.empty()))) {
                    // A new list drops the earlier entries and selects the first one again, so a
                    // default has to come after the list it refers to.
                    if (!List(row, text)) return false;
                } else if (combo && (name == "default" || (name == "mdefault" && metric_))) {
                    // Compared as a number first: a default far beyond any entry must not wrap into one.
                    const double d = RoundHalfEven(Val(text, false));
                    // Entries count from 0: with three entries 2 is accepted and 3 is a fault. An
                    // empty list accepts no default, and the negated form also refuses a NaN.
                    if (!(d >= 0 && d < static_cast<double>(row.choices.size())))
                        return Fault("The default " + text + " of row " + std::to_string(r) + " is not an entry");
                    row.Select(static_cast<int>(d));
                }
            }
        }
        return true;
    }

    // WalkThruSDL.
    bool Sdl(const pugi::xml_node& sdl) {
        MORV_TRACE("WalkThruSDL");
        // Held until the next shape takes it; a second comment before that shape replaces the
        // first.
        std::string comment;
        for (pugi::xml_node c = sdl.first_child(); c; c = c.next_sibling()) {
            const std::string name = c.name();
            const std::string text = TextOf(c);
            if (name == "sdlcomment") {
                if (text.empty()) continue;
                // The line breaks go so that the comment stays on one line. The text is trimmed
                // and not empty, so at least one character is left for the test of comment[0].
                comment = ReplaceAll(ReplaceAll(text, "\r", ""), "\n", "");
                if (comment[0] != '\'') comment.insert(0, "'");
            } else if (name == "shape") {
                f_.shapes.push_back(text);
                if (!comment.empty()) {
                    const std::size_t j = f_.shapes.size() - 1;
                    // The limit applies to shapes with a comment; later shapes without one are
                    // still accepted.
                    if (j >= f_.comments.size()) return Fault("Shape " + std::to_string(j) + " has a comment: only shapes 0 to 10 may");
                    f_.comments[j] = comment;
                    comment.clear();
                }
            } else if (name == "mshape" && metric_ && !text.empty()) {
                // An mshape replaces the text of the latest shape, so it must follow that shape.
                // The index, and with it the comment, stays the same.
                if (f_.shapes.empty()) return Fault("An mshape comes before the first shape");
                f_.shapes.back() = text;
            }
        }
        return true;
    }

    // Returns false so that a caller can store the message and leave in one statement.
    bool Fault(const std::string& what) {
        f_.fault = what;
        return false;
    }

private:
    // Reads alternating texts and numbers: "Small,1,Large,2" gives two entries, selects Small and
    // sets the row's value to "1".
    bool List(WizardRow& row, const std::string& text) {
        row.choices.clear();
        row.selected = -1;
        auto items = SplitText(text, ",");
        // An odd count leaves a text without its number and would make items[k + 1] run past the
        // end.
        if (items.size() % 2 != 0) return Fault("The list \"" + text + "\" does not hold pairs of text and number");
        for (std::size_t k = 0; k < items.size(); k += 2) {
            auto v = WholeNumber(std::string(items[k + 1]));
            if (!v) return Fault("The list \"" + text + "\" holds a value that is not a whole number");
            row.choices.push_back({std::string(items[k]), *v});
        }
        if (!row.choices.empty()) row.Select(0);
        return true;
    }

    WizardForm& f_;
    bool metric_;
};

bool SlotHoldsShape(const ShapeSlot& s) {
    // A program slot is judged by what CleanShape leaves of its text, whatever its active flag
    // says.
    if (s.source == ssSDL) return !CleanShape(s.sdltext).empty();
    return s.active;
}

}  // namespace

// For "/usr/bin" the second choice is "/usr/share/morv/Wizards". A trailing slash would change
// that, since the parent of "/usr/bin/" is "/usr/bin".
std::string WizardFolder(const std::string& programDir) {
    const fs::path beside = fs::path(programDir) / "Wizards";
    const fs::path installed = fs::path(programDir).parent_path() / "share" / "morv" / "Wizards";
    std::error_code ec;
    // The installed folder is taken only if it exists and the one beside the program does not.
    // With neither, the path beside the program is returned, and ListWizards then reports it as
    // not found.
    if (!fs::is_directory(beside, ec) && fs::is_directory(installed, ec)) return installed.string();
    return beside.string();
}

// Keeps value in step with the selected entry. The index is not checked here, so it must name an
// existing entry.
void WizardRow::Select(int i) {
    selected = i;
    value = std::to_string(choices[static_cast<std::size_t>(i)].value);
}

std::string WizardCaption(const std::string& fileName) {
    // Cuts at the first dot, not the last: "gear.v2.mvz" becomes "gear" followed by 46 spaces.
    // Longer names are cut to 50 bytes.
    std::string c = fileName.substr(0, fileName.find('.'));
    c.resize(50, ' ');
    return c;
}

std::vector<WizardListEntry> ListWizards(const std::string& folder, const std::string& filter) {
    MORV_TRACE("LoadWizardButtons");
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    // Fail throws, so a folder that cannot be opened gives an error and not an empty list.
    if (ec) Fail(err::PathNotFound, "Path not found: " + folder);
    const std::string f = Upper(filter);
    std::vector<WizardListEntry> out;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) Fail(err::PathFileAccess, "Path/File access error: " + folder);
        const std::string name = it->path().filename().string();
        if (it->path().extension() != ".mvz" || !it->is_regular_file(ec)) continue;
        // The filter may match anywhere in the name, in either case; an empty filter matches every
        // name.
        if (Upper(name).find(f) == std::string::npos) continue;
        out.push_back({name, WizardCaption(name)});
    }
    // A directory iterator promises no order. Names are compared byte by byte, so capitals come
    // before small letters.
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.file < b.file; });
    return out;
}

// The accolade takes the place of the word "Author"; without an author there is no label, even if
// an accolade is given.
std::string WizardForm::AuthorLabel() const {
    if (author.empty()) return "";
    return (accolade.empty() ? std::string("Author") : accolade) + ":  " + author;
}

namespace {

// Fills the form from a parsed document.
WizardForm ReadDocument(const pugi::xml_document& doc, const pugi::xml_parse_result& parsed,
                        const std::string& source, const std::string& folder, bool metric,
                        const std::string& programDir) {
    // Text is copied out of the document into the form, so the document may be destroyed once this
    // returns.
    WizardForm f;
    if (!parsed) {
        f.fault = "The wizard file " + source + " could not be read: " + parsed.description();
        return f;
    }
    const pugi::xml_node root = doc.child("wizard");
    if (!root) {
        f.fault = "The file " + source + " is not a wizard: it has no element \"wizard\"";
        return f;
    }
    Reader reader(f, metric);
    for (pugi::xml_node c = root.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element) continue;
        const std::string name = c.name();
        const std::string text = TextOf(c);
        if (name == "title") {
            f.title = text;
        } else if (name == "desc") {
            f.desc = text;
        } else if (name == "graphic") {
            // A later graphic element replaces the pictures of an earlier one instead of adding to
            // them.
            f.pictures.clear();
            f.pictureStepper = false;
            if (text.empty()) {
                f.pictures.push_back((fs::path(folder) / "NoImage.jpg").string());
            } else {
                for (auto piece : SplitText(text, ",")) {
                    const std::string p = Trim(std::string(piece));
                    // A refused name is dropped without a fault. The stepper depends on the
                    // pictures kept, so two names with one refused give no stepper.
                    if (SafePictureName(p)) f.pictures.push_back((fs::path(folder) / p).string());
                }
                f.pictureStepper = f.pictures.size() >= 2;
            }
        } else if (name.size() == 5 && name.compare(0, 4, "link") == 0 && name[4] >= '1' && name[4] <= '4') {
            // The digit gives the index: link3 is stored at 2. An empty element leaves the form's
            // own value in place.
            if (!text.empty()) f.links[static_cast<std::size_t>(name[4] - '1')] = ReplaceAll(text, "[AppPath]", programDir);
        } else if (name.size() == 8 && name.compare(0, 7, "caption") == 0 && name[7] >= '1' && name[7] <= '4') {
            if (!text.empty()) f.linkCaptions[static_cast<std::size_t>(name[7] - '1')] = text;
        } else if (name == "author") {
            f.author = text;
        } else if (name == "accolade") {
            f.accolade = text;
        } else if (name == "parameters") {
            // Leaves the loop over the wizard's elements, so nothing after the fault is read and
            // its message is not overwritten.
            if (!reader.Params(c)) break;
        } else if (name == "SDL") {
            if (!reader.Sdl(c)) break;
        }
    }
    return f;
}

}  // namespace

// The full path serves for loading and for fault messages, while the folder alone is passed on for
// building picture paths.
WizardForm LoadWizard(const std::string& folder, const std::string& fileName, bool metric,
                      const std::string& programDir) {
    MORV_TRACE("InitForm");
    const fs::path path = fs::path(folder) / fileName;
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_file(path.c_str());
    return ReadDocument(doc, parsed, path.string(), folder, metric, programDir);
}

WizardForm ReadWizard(const std::string& xml, const std::string& folder, bool metric, const std::string& programDir) {
    MORV_TRACE("InitForm");
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(xml.data(), xml.size());
    // The word "text" stands in fault messages where LoadWizard gives the path.
    return ReadDocument(doc, parsed, "text", folder, metric, programDir);
}

// Builds one text for each shape, in shape order, without touching the slots. A row goes into a
// shape when the shape's number occurs in the row's shapeList, so a row with an empty list goes
// into none.
std::vector<std::string> WizardSlotTexts(const WizardForm& form) {
    std::vector<std::string> out;
    for (std::size_t j = 0; j < form.shapes.size(); ++j) {
        std::string t;
        if (j < form.comments.size() && !form.comments[j].empty()) t = form.comments[j] + "\r\n";
        const std::string number = std::to_string(j);
        for (int i = 0; i < form.paramCount; ++i) {
            const WizardRow& row = form.rows[static_cast<std::size_t>(i)];
            if (row.shapeList.find(number) == std::string::npos) continue;
            // A row with the variable W and the value " 5 " gives the line <W=5>.
            t += Cat({"<", row.variable, "=", Trim(row.value, " "), ">\r\n"});
        }
        t += "\r\n'------------------------------";
        t += Trim(ReplaceAll(form.shapes[j], "\n", "\r\n"), " ");
        out.push_back(std::move(t));
    }
    return out;
}

// Writes shape 0 of the form into slot first and the others into the slots after it. The tests and
// the question come before the first write, so Refused and Declined leave the slots as they were.
WizardApply ApplyWizard(const WizardForm& form, int first, IMessageBox& box,
                        const std::function<void(int slot)>& build) {
    MORV_TRACE("Command1_Click");
    const auto texts = WizardSlotTexts(form);
    const int n = static_cast<int>(texts.size());
    // Without shapes last is first - 1, so the loops below do nothing and the result is Written.
    const int last = first + n - 1;
    if (first < 0 || last >= kUserSlotCount) {
        // A first slot beyond the end would give a negative number, so the message shows 0.
        const int free = std::max(0, kUserSlotCount - first);
        box.Show("This wizard writes " + std::to_string(n) + " shapes into the slots from the current one on,\r\n" +
                     "but only " + std::to_string(free) + " slots follow. Choose a lower slot and run it again.",
                 "Wizard", mb::OKOnly | mb::Exclamation);
        return WizardApply::Refused;
    }
    std::string taken;
    // Starts after the current slot, which is replaced without a question.
    for (int s = first + 1; s <= last; ++s)
        if (SlotHoldsShape(ShapeSlots[static_cast<std::size_t>(s)])) taken += (taken.empty() ? "" : ", ") + std::to_string(s);
    if (!taken.empty() &&
        box.Show("This wizard also writes into shape slots that hold shapes (" + taken + ").\r\nReplace them?",
                 "Replace Shapes", mb::YesNo | mb::Question | mb::DefaultButton2) != mb::Yes)
        return WizardApply::Declined;
    for (int j = 0; j < n; ++j) {
        ShapeSlot& slot = ShapeSlots[static_cast<std::size_t>(first + j)];
        // A slot that already holds a program keeps its other fields; only its text and active
        // flag are set below.
        if (slot.source != ssSDL) slot = ShapeSlot{};  // a drawing gives way to the program
        slot.sdltext = texts[static_cast<std::size_t>(j)];
        slot.active = true;
        // Called once the slot is filled, in rising order; slots of later shapes still have their
        // former content at that moment.
        build(first + j);
    }
    return WizardApply::Written;
}

// Sorts a link into a web or mail address, a document inside the wizard folder, or the default
// result for everything else.
WizardLink ClassifyWizardLink(const std::string& link, const std::string& wizardFolder) {
    const std::string t = Trim(link);
    const std::string u = Upper(t);
    for (const char* scheme : {"HTTP://", "HTTPS://", "MAILTO:"})
        if (u.rfind(scheme, 0) == 0 && u.size() > std::char_traits<char>::length(scheme)) return {WizardLink::Url, t};
    // A document: a path inside the wizard folder (relative to it or not).
    if (t.empty() || t.find("://") != std::string::npos) return {};
    std::error_code ec;
    fs::path p(t);
    if (p.is_relative()) p = fs::path(wizardFolder) / p;
    // Both paths are made canonical before they are compared, so ".." parts and symbolic links
    // count by the place they lead to.
    const fs::path doc = fs::weakly_canonical(p, ec);
    if (ec) return {};
    std::string dir = fs::weakly_canonical(wizardFolder, ec).string();
    if (ec || dir.empty()) return {};
    // With the closing slash, a neighbouring folder such as "Wizards2" does not pass as lying
    // inside "Wizards".
    if (dir.back() != '/') dir += '/';
    if (doc.string().rfind(dir, 0) != 0 || !fs::is_regular_file(doc, ec)) return {};
    return {WizardLink::Document, doc.string()};
}

}  // namespace morv
