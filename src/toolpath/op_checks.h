#pragma once
// The checks of the operation being set up on the operation panel: each
// looks at one or two boxes and returns "" or the message telling the user
// what to enter.
#include <array>
#include <string>
#include <string_view>

namespace morv {

// The texts and switches of the operation and tool panels that the checks
// and the preview read.
struct OpPanel {
    std::array<std::string, 5> opinput;  // txtopinput 0..4 (depth, step/retract, ...)
    std::array<std::string, 3> pa;       // txtPA: angle, distance, feed
    bool paEnabled = false;              // chkPAenable ticked
    std::string tdia;                    // txtTdia
    std::string tspeed;                  // txtTspeed
    std::string tfeed;                   // txtTfeed
    std::string tplunge;                 // txtTplunge
    std::string toolUnit = "in";         // butToolUnit caption, "in" or "mm"
    bool climb = false;                  // optMillingtype 1 ("Climb") chosen
    int strategy = 2;                    // optStrategy: how the leads are cut (0 "At Safe Z")
    std::string leave;                   // txtLeave
    std::string seg = "1";               // txtSeg
    std::string segPct = "0";            // txtSegPct
    bool scale1Enabled = true;           // txtScale1 enabled (scale not calculated)
    std::string scale4 = "1";            // txtScale4, the aspect ratio
    int selectedMQ = -1;                 // listMQ's selected index
    std::string MsgPath;                 // the message label, set by ProcessCAM
    // The machine cuts at the top of the work (plasma, laser, water jet,
    // oxy-fuel): a profile's first two boxes are its feed and the kerf's
    // diameter, the tool the controller compensates for; it has no tool of
    // the library and no spindle.
    bool cutter = false;
};

// The number at the start of a box's text, 0 when there is none. A comma is
// read as the decimal separator when the text has no point.
double PanelNumber(std::string_view text);

// Checks with a mode; an unknown mode passes.
std::string checkDepth(const OpPanel& p, int mode);
std::string checkStepRetract(const OpPanel& p, int mode);
std::string checkDwellPeckCount(const OpPanel& p, int mode);
std::string checkStartAngle(const OpPanel& p, int mode);
std::string checkTotalDegrees(const OpPanel& p, int mode);
// Checks without a mode.
std::string checkPA(const OpPanel& p);
std::string checkDia(const OpPanel& p);
std::string checkSpeed(const OpPanel& p);
std::string checkFeed(const OpPanel& p);
std::string checkPlunge(const OpPanel& p);
std::string checkLeave(const OpPanel& p);
std::string checkScale(const OpPanel& p);
std::string checkAspect(const OpPanel& p);
// A cutter's profile: the feed (box 0) and the kerf's diameter (box 1).
std::string checkCutterFeed(const OpPanel& p);
std::string checkKerf(const OpPanel& p);

// The checks of an operation type in their order; the first message, or "".
std::string CheckOperation(int opType, const OpPanel& p);

}  // namespace morv
