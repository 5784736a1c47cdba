/*
 * Turns help contexts, command label indexes and control names into pages or short texts. Requests
 * for a page end in HelpService::Show, which checks for the contents file first and then hands the
 * viewer the topic file or a fallback text. The global CurrentHelpID is shared state:
 * HelpContextScope sets and restores it, and DispHelp reads it. Popup texts take their own path,
 * parsed from one file on first use and then kept.
 */
#include "mainwin/help.h"

#include <filesystem>

#include "core/file_io.h"
#include "core/globals.h"
#include "core/tracer.h"
#include "platform/message_box.h"

namespace morv {

namespace fs = std::filesystem;

std::string HelpFolderFor(const std::string& programDir, const std::function<bool(const std::string&)>& isFolder) {
    const std::string beside = (fs::path(programDir) / "help").string();
    if (isFolder(beside)) return beside;
    // The ".." is folded by text alone, so programDir "/usr/bin" gives "/usr/share/morv/help".
    const std::string installed = (fs::path(programDir) / ".." / "share" / "morv" / "help").lexically_normal().string();
    return isFolder(installed) ? installed : beside;
}

std::string TopicFile(const std::string& folder, int context) {
    return (fs::path(folder) / (std::to_string(context) + ".html")).string();
}

int LabelTopic(int index) {
    // Index 0 gives 9020; index 16 holds 0, the same answer as an index out of range, so callers
    // need only one test.
    static const int kTopics[20] = {9020, 9030, 9040, 9050, 9060, 9100, 9110, 9090, 9160, 9010,
                                    9015, 9150, 9070, 9080, 9140, 9145, 0,    9002, 9004, 9006};
    return index >= 0 && index < 20 ? kTopics[index] : 0;
}

std::map<std::string, std::string> ParsePopupTexts(const std::string& text) {
    std::map<std::string, std::string> out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t tab = line.find('\t');
        // A line without a tab, or with nothing before it, has no name to file the text under and
        // is dropped.
        if (line.empty() || line[0] == '#' || tab == std::string::npos || tab == 0) continue;
        // "\n" becomes a line break, in one pass over the text.
        std::string body;
        body.reserve(line.size() - tab);
        // Only the first tab separates; later ones stay in the text. A backslash before anything
        // but "n" is kept as it is.
        for (std::size_t i = tab + 1; i < line.size(); ++i) {
            if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == 'n') {
                body += '\n';
                ++i;
            } else {
                body += line[i];
            }
        }
        // When a name occurs twice, the later line wins.
        out[line.substr(0, tab)] = std::move(body);
    }
    return out;
}

std::string PopupTextFor(const std::map<std::string, std::string>& texts, const std::string& name) {
    auto it = texts.find(name);
    // A name listed with an empty text counts as having none.
    return it == texts.end() || it->second.empty() ? kNoHelpText : it->second;
}

HelpContextScope::HelpContextScope(int context) : context_(context), previous_(CurrentHelpID) {
    CurrentHelpID = context;
}

HelpContextScope::~HelpContextScope() {
    if (CurrentHelpID == context_) CurrentHelpID = previous_;
}

bool HelpService::HelpPresent() {
    const std::string contents = (fs::path(folder_) / kHelpContentsFile).string();
    // With the error code, a path that cannot be examined counts as missing instead of throwing.
    std::error_code ec;
    if (fs::is_regular_file(contents, ec)) return true;
    box_.Show("The file " + contents + " does not exist.\r\n"
              "Please make sure the correct path and file name have been specified.",
              "HTML Help Class", mb::OKOnly | mb::Exclamation);
    return false;
}

void HelpService::Show(const std::string& file) {
    if (!HelpPresent()) return;
    std::error_code ec;
    if (fs::is_regular_file(file, ec)) viewer_.ShowFile(file);
    else viewer_.ShowText(kNoHelpText);
}

void HelpService::DispHelp() {
    MORV_TRACE("DispHelp");
    if (CurrentHelpID == 0) CurrentHelpID = kHelpAbout;
    ShowTopic(CurrentHelpID);
}

void HelpService::ShowTopic(int context) { Show(TopicFile(folder_, context)); }

void HelpService::ShowContents() {
    MORV_TRACE("m_contents_Click");
    Show((fs::path(folder_) / kHelpContentsFile).string());
}

void HelpService::ShowCommandHelp(int index) {
    if (const int topic = LabelTopic(index)) ShowTopic(topic);
}

std::string HelpService::PopupText(const std::string& name) {
    if (!popupsRead_) {
        // Set before the read, so a file that fails to load is not tried again at each request.
        popupsRead_ = true;
        try {
            popups_ = ParsePopupTexts(ReadWholeFile((fs::path(folder_) / kPopupFile).string(), 1 << 20));
        } catch (const MorvError&) {
            // Without the file every control has the text for none.
        }
    }
    return PopupTextFor(popups_, name);
}

}  // namespace morv
