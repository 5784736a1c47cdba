#pragma once
#include "platform/message_box.h"

class QWidget;

namespace morv {

// Message boxes shown with QMessageBox over the given parent window.
class QtMessageBox : public IMessageBox {
public:
    explicit QtMessageBox(QWidget* parent = nullptr) : parent_(parent) {}
    void SetParent(QWidget* parent) { parent_ = parent; }
    int Show(const std::string& text, const std::string& title, int style) override;
    void Beep() override;

private:
    QWidget* parent_;
};

}  // namespace morv
