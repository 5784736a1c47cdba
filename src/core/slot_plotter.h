#pragma once
// What the shape and group code calls when a slot's drawing must be rebuilt.
// The main view implements it with display lists; tests record the calls.
namespace morv {

class ISlotPlotter {
public:
    virtual ~ISlotPlotter() = default;
    // The slot's chain or group changed: rebuild what shows it.
    virtual void PlotSlot(int slot) = 0;
};

}  // namespace morv
