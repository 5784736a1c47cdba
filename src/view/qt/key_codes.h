#pragma once
// Qt keys and buttons as the classic key codes, button and shift masks the
// handlers take.
#include <QKeyEvent>

namespace morv {

// Letters and digits keep their codes; Esc 27, the arrows 37 to 40,
// Delete 46, Return 13, Backspace 8, Tab 9, Space 32; anything else 0.
inline int ClassicKeyCode(int qtKey) {
    if ((qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) || (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)) return qtKey;
    switch (qtKey) {
        case Qt::Key_Escape: return 27;
        case Qt::Key_Left: return 37;
        case Qt::Key_Up: return 38;
        case Qt::Key_Right: return 39;
        case Qt::Key_Down: return 40;
        case Qt::Key_Delete: return 46;
        case Qt::Key_Return:
        case Qt::Key_Enter: return 13;
        case Qt::Key_Backspace: return 8;
        case Qt::Key_Tab: return 9;
        case Qt::Key_Space: return 32;
        default: return 0;
    }
}

// 1 left, 2 right, 4 middle.
inline int ClassicButtons(Qt::MouseButtons b) {
    return ((b & Qt::LeftButton) ? 1 : 0) | ((b & Qt::RightButton) ? 2 : 0) | ((b & Qt::MiddleButton) ? 4 : 0);
}

// 1 Shift, 2 Ctrl, 4 Alt.
inline int ClassicShift(Qt::KeyboardModifiers m) {
    return (m.testFlag(Qt::ShiftModifier) ? 1 : 0) | (m.testFlag(Qt::ControlModifier) ? 2 : 0) |
           (m.testFlag(Qt::AltModifier) ? 4 : 0);
}

}  // namespace morv
