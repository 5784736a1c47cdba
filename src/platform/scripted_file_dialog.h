#pragma once
// A file dialog that shows nothing: it records every request and answers
// from a script (cancel when the script is empty). For headless tests.
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_dialog.h"

namespace morv {

class ScriptedFileDialog : public IFileDialog {
public:
    std::optional<std::string> ShowSave(const FileDialogRequest& r) override { return Next(r, true); }
    std::optional<std::string> ShowOpen(const FileDialogRequest& r) override { return Next(r, false); }

    struct Shown {
        FileDialogRequest request;
        bool save;
    };
    std::vector<Shown> shown;
    std::deque<std::optional<std::string>> answers;

private:
    std::optional<std::string> Next(const FileDialogRequest& r, bool save) {
        shown.push_back({r, save});
        if (answers.empty()) return std::nullopt;
        auto a = answers.front();
        answers.pop_front();
        return a;
    }
};

}  // namespace morv
