#pragma once
// Help/"Check for Update": asks the update server for the latest version
// number, compares it with the program's own and offers the download page
// when a newer one exists.
//
// The server's address is the setting Options/UpdateAddress, empty (no
// check) by default; the version text is its "/updates/morvupdver.txt". The
// request goes over https, or over plain http to this machine (loopback)
// only; it runs without blocking the window, times out after 10 s, and the
// answer counts only with status 200 and a body of at most 64 bytes that is
// a version number. Nothing is downloaded or run: the download page opened
// is a fixed https address.
#include <cstddef>
#include <optional>
#include <string>

#include "core/web_site.h"

namespace morv {

class IHttpFetcher;
class IMessageBox;
class ISettingsStore;
class ShellLauncher;

struct VersionNumber {
    int major = 0, minor = 0, revision = 0;
};

inline constexpr const char* kUpdateTitle = "Morv Program Update";
inline constexpr const char* kUpdateVersionPath = "/updates/morvupdver.txt";
inline const std::string kDownloadPage = WebPage("html/download.html");
inline constexpr int kUpdateTimeoutMs = 10000;
inline constexpr std::size_t kUpdateMaxBytes = 64;

// The version in a server's answer: three decimal numbers joined by points,
// optionally followed by white space (a line break); none for anything else.
std::optional<VersionNumber> ParseVersionText(const std::string& text);
// Whether the server's version is newer than the program's own: the major
// number decides, then the minor, then the revision.
bool IsNewerVersion(const VersionNumber& server, const VersionNumber& own);
// Whether an update address may be asked: https to any host, http only to
// a loopback host (127.x.x.x, ::1, localhost).
bool UpdateAddressAllowed(const std::string& address);
// "M.m.r".
std::string VersionText(const VersionNumber& v);

class UpdateCheck {
public:
    UpdateCheck(ISettingsStore& settings, IMessageBox& box, IHttpFetcher& fetcher, ShellLauncher& launcher,
                VersionNumber own, int timeoutMs = kUpdateTimeoutMs)
        : settings_(settings), box_(box), fetcher_(fetcher), launcher_(launcher), own_(own), timeoutMs_(timeoutMs) {}

    // The menu command: starts the check and returns; the answer is shown
    // when it arrives. A click while a check runs does nothing.
    void CheckForUpdate();
    bool Busy() const { return busy_; }

private:
    void Answered(const std::string& body, bool good);

    ISettingsStore& settings_;
    IMessageBox& box_;
    IHttpFetcher& fetcher_;
    ShellLauncher& launcher_;
    VersionNumber own_;
    int timeoutMs_;
    bool busy_ = false;
};

}  // namespace morv
