#pragma once
#include "platform/input_prompt.h"

class QWidget;

namespace morv {

// The prompt shown with QInputDialog over the given parent window.
class QtInputPrompt : public IInputPrompt {
public:
    explicit QtInputPrompt(QWidget* parent = nullptr) : parent_(parent) {}
    void SetParent(QWidget* parent) { parent_ = parent; }
    std::optional<std::string> Ask(const std::string& prompt, const std::string& title,
                                   const std::string& dflt) override;

private:
    QWidget* parent_;
};

}  // namespace morv
