#pragma once
// The colour chooser on Qt's colour dialog.
#include "platform/color_chooser.h"

class QWidget;

namespace morv {

class QtColorChooser : public IColorChooser {
public:
    explicit QtColorChooser(QWidget* owner = nullptr) : owner_(owner) {}
    std::optional<int32_t> Choose(int32_t current, const std::string& title) override;

private:
    QWidget* owner_;
};

}  // namespace morv
