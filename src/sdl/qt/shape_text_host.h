#pragma once
#include <cstddef>
#include <string>

namespace morv {

// The main window's shape text, as the insert commands use it. The Shape
// page implements every member.
class IShapeTextHost {
public:
    virtual ~IShapeTextHost() = default;
    // The shape text, lines ending in CR LF.
    virtual std::string ShapeText() const = 0;
    // The end of the selection (the caret when nothing is selected), as an
    // offset in ShapeText().
    virtual std::size_t SelectionEnd() const = 0;
    // Puts the new text in and runs the program again (txtCAD_Click).
    virtual void ReplaceShapeProgram(const std::string& text) = 0;
    // The main view drawn again (RenderMain).
    virtual void RepaintMainView() = 0;
};

}  // namespace morv
