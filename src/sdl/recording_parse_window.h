#pragma once
// A parse window that records what a parse asks of it, for headless tests
// of the parser and of its callers.
#include <functional>
#include <vector>

#include "sdl/sdl_parser.h"

namespace morv {

class RecordingParseWindow final : public IParseWindow {
public:
    int pumps = 0;                    // PumpEvents calls
    std::vector<SdlVarTable> shown;   // every table ShowVars was given, in order
    // Runs at each pump, as the user's keys would (may be empty).
    std::function<void()> onPump;

    void PumpEvents() override {
        ++pumps;
        if (onPump) onPump();
    }
    void ShowVars(const SdlVarTable& vars) override { shown.push_back(vars); }
};

}  // namespace morv
