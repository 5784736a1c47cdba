#pragma once
// What the settings dialog reaches of the main window. The window implements
// every member; the tests give the dialog a recording fake.

namespace morv {

class ISettingsDialogHost {
public:
    virtual ~ISettingsDialogHost() = default;
    // After a save: the window follows the stored unit and colours.
    virtual void SettingsApplied() = 0;
    // After any of the three buttons: the current slot's program runs once
    // more.
    virtual void RestartShapeTimer() = 0;
};

}  // namespace morv
