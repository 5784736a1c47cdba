#pragma once
// A message box that shows nothing: it records every box and answers from a
// script (the first button when the script is empty). For headless tests.
#include <deque>
#include <string>
#include <vector>

#include "platform/message_box.h"

namespace morv {

class ScriptedMessageBox : public IMessageBox {
public:
    struct Shown {
        std::string text;
        std::string title;
        int style;
    };

    int Show(const std::string& text, const std::string& title, int style) override {
        shown.push_back({text, title, style});
        if (!answers.empty()) {
            int a = answers.front();
            answers.pop_front();
            return a;
        }
        switch (mb::ButtonsOf(style)) {
            case mb::OKCancel: return mb::OK;
            case mb::AbortRetryIgnore: return mb::Abort;
            case mb::YesNoCancel:
            case mb::YesNo: return mb::Yes;
            case mb::RetryCancel: return mb::Retry;
            default: return mb::OK;
        }
    }
    void Beep() override { ++beeps; }

    std::vector<Shown> shown;
    std::deque<int> answers;
    int beeps = 0;
};

}  // namespace morv
