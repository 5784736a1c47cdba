#pragma once
// The open and save file dialog. A filter is pairs of description and
// pattern separated by "|" ("Morv Files|*.mvj|All Files|*.*").
#include <optional>
#include <string>

namespace morv {

// How a save dialog adds its default extension to the name typed.
enum class SuffixRule {
    WhenNone,         // only to a name without any extension ("job.v2" stays)
    UnlessThisOne,    // to every name whose extension is not exactly it
                      // ("job.MVJ" becomes "job.MVJ.mvj")
};

struct FileDialogRequest {
    std::string title;
    std::string filter;
    std::string folder;    // starting folder; empty: the dialog's own choice
    std::string fileName;  // proposed name (save)
    // Save: the extension, without its ".", that the name typed gets by
    // `suffixRule`; empty: the name is taken as typed. The dialog returns
    // the name with the extension added, and it is that name, the one
    // written, whose file the dialog asks about replacing.
    std::string defaultSuffix;
    SuffixRule suffixRule = SuffixRule::WhenNone;
};

// The name a save dialog returns for `typed`: with "." and the request's
// default extension added where its rule asks for it. Adding it again
// changes nothing.
std::string SaveNameFor(const FileDialogRequest& request, const std::string& typed);

class IFileDialog {
public:
    virtual ~IFileDialog() = default;
    // The chosen path, or nothing when the user cancelled. Save: the path
    // as SaveNameFor gives it; when its file exists the user has agreed to
    // replace it.
    virtual std::optional<std::string> ShowSave(const FileDialogRequest& request) = 0;
    virtual std::optional<std::string> ShowOpen(const FileDialogRequest& request) = 0;
};

}  // namespace morv
