#pragma once
// A drawing-editor window that records what the editor shows on it, for
// headless tests and benchmarks of the drawing editor.
#include "mainwin/drawing_editor.h"

namespace morv {

class RecordingDrawingEditorWindow : public IDrawingEditorWindow {
public:
    bool arrowPressed = false;
    int flashes = 0;
    int textResets = 0;

    bool ArrowButtonPressed() const override { return arrowPressed; }
    void ShowArrowButton(bool pressed) override { arrowPressed = pressed; }
    void FlashStatus() override { ++flashes; }
    void ResetTextPlacement() override { ++textResets; }
};

}  // namespace morv
