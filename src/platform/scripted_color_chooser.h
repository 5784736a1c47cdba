#pragma once
// A colour chooser that shows nothing: it records the colour it was opened
// on and answers from a script (cancel when the script is empty). For tests.
#include <deque>
#include <vector>

#include "platform/color_chooser.h"

namespace morv {

class ScriptedColorChooser : public IColorChooser {
public:
    std::optional<int32_t> Choose(int32_t current, const std::string& title) override {
        openedOn.push_back(current);
        titles.push_back(title);
        if (answers.empty()) return std::nullopt;
        auto a = answers.front();
        answers.pop_front();
        return a;
    }

    std::vector<int32_t> openedOn;
    std::vector<std::string> titles;
    std::deque<std::optional<int32_t>> answers;
};

}  // namespace morv
