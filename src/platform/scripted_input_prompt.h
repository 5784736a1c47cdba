#pragma once
// A prompt that shows nothing: it records every question and answers from a
// script (the default answer when the script is empty). For headless tests.
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/input_prompt.h"

namespace morv {

class ScriptedInputPrompt : public IInputPrompt {
public:
    struct Asked {
        std::string prompt;
        std::string title;
        std::string dflt;
    };

    std::optional<std::string> Ask(const std::string& prompt, const std::string& title,
                                   const std::string& dflt) override {
        asked.push_back({prompt, title, dflt});
        if (answers.empty()) return dflt;
        std::optional<std::string> a = answers.front();
        answers.pop_front();
        return a;
    }

    std::vector<Asked> asked;
    std::deque<std::optional<std::string>> answers;  // nullopt: cancelled
};

}  // namespace morv
