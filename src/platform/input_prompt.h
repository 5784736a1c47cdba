#pragma once
// A modal prompt for one line of text (prompt, title, default answer).
#include <optional>
#include <string>

namespace morv {

class IInputPrompt {
public:
    virtual ~IInputPrompt() = default;
    // The text the user entered, or nothing when the prompt was cancelled.
    virtual std::optional<std::string> Ask(const std::string& prompt, const std::string& title,
                                           const std::string& dflt) = 0;
};

}  // namespace morv
