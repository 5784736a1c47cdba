#pragma once
// The launcher the program's commands use: checks what it is asked to start
// or open before handing it to the platform, and remembers the process it
// started last.
//
// A program is started only when its path names an existing regular file
// that may be executed, by that path alone: no shell, no arguments, no
// environment expansion. An address is opened only when it is an http,
// https or mailto address.
#include <cstdint>
#include <optional>
#include <string>

namespace morv {

class ILauncher;
class IMessageBox;

// Results of the launching operations: kLaunchOk on success, otherwise one
// of the failure codes (all 32 or less).
inline constexpr int32_t kLaunchOk = -1;
inline constexpr int32_t kLaunchFailed = 0;         // the platform refused
inline constexpr int32_t kLaunchNotFound = 2;       // no such file
inline constexpr int32_t kLaunchAccessDenied = 5;   // not a program that may be run
inline constexpr int32_t kLaunchNoAssociation = 31; // an address of a kind that is not opened

// Whether url is an address the program opens: http://, https:// or mailto:
// (the scheme in any case), with no blank or control character in it.
bool IsOpenableUrl(const std::string& url);

class ShellLauncher {
public:
    explicit ShellLauncher(ILauncher& platform) : platform_(platform) {}

    int32_t LaunchProgram(const std::string& path);
    int32_t LaunchURL(const std::string& url);
    // mailto: followed by the address.
    int32_t LaunchEmail(const std::string& address);
    // Whether the program started last by LaunchProgram still runs; false
    // after any other launch.
    bool StillExecuting() const;

private:
    ILauncher& platform_;
    std::optional<int64_t> lastPid_;
};

// Opens an address; when no program takes it (no web browser, or the
// address refused), says so under title with the address, so that it can be
// typed into a browser elsewhere. Whether it was opened.
bool OpenAddress(ShellLauncher& launcher, IMessageBox& box, const std::string& url, const std::string& title);

}  // namespace morv
