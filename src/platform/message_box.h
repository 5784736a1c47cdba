#pragma once
// Modal message boxes. Styles and answers carry the classic numeric values so
// that a box is described the same way everywhere: buttons + icon + default.
#include <string>

namespace morv {

namespace mb {
enum Style : int {
    OKOnly = 0,
    OKCancel = 1,
    AbortRetryIgnore = 2,
    YesNoCancel = 3,
    YesNo = 4,
    RetryCancel = 5,
    Critical = 16,
    Question = 32,
    Exclamation = 48,
    Information = 64,
    DefaultButton2 = 256,
    DefaultButton3 = 512,
    SystemModal = 4096,
};
enum Answer : int { OK = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };
constexpr int ButtonsOf(int style) { return style & 7; }
constexpr int IconOf(int style) { return style & 0x70; }
}  // namespace mb

class IMessageBox {
public:
    virtual ~IMessageBox() = default;
    // Shows a modal box; lines of text are separated by "\r\n" or "\n".
    // Returns an mb::Answer.
    virtual int Show(const std::string& text, const std::string& title, int style) = 0;
    virtual void Beep() = 0;
};

}  // namespace morv
