#pragma once
// The program's help: HTML topics, one file a help context, shipped in the
// folder "help" beside the program (or in share/morv/help of an installed
// program), shown in the help window; F1 shows the topic of the active page
// or window (CurrentHelpID), the Help menu the contents and the tutorial,
// and the command labels of the shape help panes the topic of their
// command. A control's short help text ("What's This") comes from the file
// "popups.txt" of the same folder, by the control's name.
#include <functional>
#include <map>
#include <string>

namespace morv {

class IMessageBox;

// Help contexts of the windows that set their own.
inline constexpr int kHelpAbout = 100;  // also what F1 shows with no context
inline constexpr int kHelpGcodeWindow = 1050;
inline constexpr int kHelpTutorial = 2000;

inline constexpr const char* kNoHelpText = "No help available for this item.\nTry F1 or Menu->Help->Contents for help.";
inline constexpr const char* kHelpContentsFile = "contents.html";
inline constexpr const char* kPopupFile = "popups.txt";

// The help folder of a program in programDir: "help" beside it when that is
// a folder, else "../share/morv/help" of an installed program, else the
// first ("help" beside it, where a missing help is reported).
std::string HelpFolderFor(const std::string& programDir, const std::function<bool(const std::string&)>& isFolder);
// The file of a topic: "<context>.html" in the folder.
std::string TopicFile(const std::string& folder, int context);
// The topic of a command label of the shape help panes (0 to 19); 0 for a
// label without one ("[ ^ ]") and for any other index.
int LabelTopic(int index);

// The control names and their short help texts: one "name<TAB>text" a
// line; "\n" in a text is a line break; empty lines and lines starting with
// "#" are skipped.
std::map<std::string, std::string> ParsePopupTexts(const std::string& text);
// A named control's short help text: its own, or kNoHelpText.
std::string PopupTextFor(const std::map<std::string, std::string>& texts, const std::string& name);

// A window that takes over the help context while it is open: keeps the
// context it found, sets its own, and puts the one it found back when it
// goes, however it is closed, unless another window has set a context of
// its own meanwhile.
class HelpContextScope {
public:
    explicit HelpContextScope(int context);
    ~HelpContextScope();
    HelpContextScope(const HelpContextScope&) = delete;
    HelpContextScope& operator=(const HelpContextScope&) = delete;
    int Previous() const { return previous_; }

private:
    int context_;
    int previous_;
};

// Where topics are shown: the help window.
class IHelpViewer {
public:
    virtual ~IHelpViewer() = default;
    virtual void ShowFile(const std::string& path) = 0;
    // A page of plain text (a topic that does not exist).
    virtual void ShowText(const std::string& text) = 0;
};

class HelpService {
public:
    HelpService(std::string folder, IHelpViewer& viewer, IMessageBox& box)
        : folder_(std::move(folder)), viewer_(viewer), box_(box) {}

    const std::string& Folder() const { return folder_; }
    // F1: the topic of CurrentHelpID (100 when it is 0, which it then
    // becomes).
    void DispHelp();
    void ShowTopic(int context);
    // Help/Contents.
    void ShowContents();
    // A command label of a shape help pane; a label without a topic does
    // nothing.
    void ShowCommandHelp(int index);
    // The short help text of a named control.
    std::string PopupText(const std::string& name);

private:
    // False (after saying so) when the help is not installed.
    bool HelpPresent();
    void Show(const std::string& file);

    std::string folder_;
    IHelpViewer& viewer_;
    IMessageBox& box_;
    bool popupsRead_ = false;
    std::map<std::string, std::string> popups_;
};

}  // namespace morv
