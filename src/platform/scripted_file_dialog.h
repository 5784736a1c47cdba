#pragma once
// A file dialog that shows nothing: it records every request and answers
// from a script (cancel when the script is empty). For headless tests.
//
// Save behaves as the real dialog does: the name answered gets the
// request's default extension (SaveNameFor), and where a file of that name
// exists the replacement question is recorded and answered from
// `replaceAnswers` (yes when it is empty); a no shows the dialog again,
// which takes the next answer of the script.
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/file_dialog.h"

namespace morv {

class ScriptedFileDialog : public IFileDialog {
public:
    std::optional<std::string> ShowSave(const FileDialogRequest& r) override {
        for (;;) {
            const std::optional<std::string> typed = Next(r, true);
            if (!typed) return typed;
            const std::string name = SaveNameFor(r, *typed);
            std::error_code ec;
            if (!std::filesystem::exists(name, ec)) return name;
            replaceAsked.push_back(name);
            bool yes = true;
            if (!replaceAnswers.empty()) {
                yes = replaceAnswers.front();
                replaceAnswers.pop_front();
            }
            if (yes) return name;
        }
    }
    std::optional<std::string> ShowOpen(const FileDialogRequest& r) override { return Next(r, false); }

    struct Shown {
        FileDialogRequest request;
        bool save;
    };
    std::vector<Shown> shown;
    std::deque<std::optional<std::string>> answers;
    // The files the user was asked about replacing, and the answers.
    std::vector<std::string> replaceAsked;
    std::deque<bool> replaceAnswers;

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
