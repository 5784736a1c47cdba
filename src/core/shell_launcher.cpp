/*
 * Checks a program path or address, passes it to the platform launcher and turns the outcome into
 * a launch code. Each launch first forgets the previous process, so StillExecuting can only speak
 * of a program started by the latest call. Mail addresses go through LaunchURL and meet the same
 * checks.
 */
#include "core/shell_launcher.h"

#include <cctype>
#include <filesystem>

#include "platform/launcher.h"
#include "platform/message_box.h"

namespace morv {

namespace fs = std::filesystem;

bool IsOpenableUrl(const std::string& url) {
    // The unsigned cast lets UTF-8 bytes above 127 pass; as signed char they would be negative and
    // be refused as control characters.
    for (char c : url)
        if (static_cast<unsigned char>(c) <= 32 || c == 127) return false;
    const std::size_t colon = url.find(':');
    if (colon == std::string::npos) return false;
    std::string scheme = url.substr(0, colon);
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string rest = url.substr(colon + 1);
    if (scheme == "http" || scheme == "https") return rest.size() > 2 && rest.compare(0, 2, "//") == 0;
    if (scheme == "mailto") return !rest.empty();
    return false;
}

int32_t ShellLauncher::LaunchProgram(const std::string& path) {
    lastPid_.reset();
    std::error_code ec;
    if (path.empty() || !fs::exists(path, ec)) return kLaunchNotFound;
    // status follows symbolic links, so a link to a regular file is accepted, while a folder is
    // refused.
    const fs::file_status st = fs::status(path, ec);
    if (ec || !fs::is_regular_file(st)) return kLaunchAccessDenied;
    // One execute bit of the three is enough here; whether this user may run the file shows only
    // when the platform starts it.
    const fs::perms x = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
    if ((st.permissions() & x) == fs::perms::none) return kLaunchAccessDenied;
    lastPid_ = platform_.StartDetached(path);
    return lastPid_ ? kLaunchOk : kLaunchFailed;
}

int32_t ShellLauncher::LaunchURL(const std::string& url) {
    lastPid_.reset();
    if (!IsOpenableUrl(url)) return kLaunchNoAssociation;
    return platform_.OpenUrl(url) ? kLaunchOk : kLaunchFailed;
}

int32_t ShellLauncher::LaunchEmail(const std::string& address) { return LaunchURL("mailto:" + address); }

bool OpenAddress(ShellLauncher& launcher, IMessageBox& box, const std::string& url, const std::string& title) {
    if (launcher.LaunchURL(url) == kLaunchOk) return true;
    box.Show("The address\r\n" + url + "\r\ncould not be opened: no web browser took it.", title,
             mb::OKOnly | mb::Exclamation);
    return false;
}

bool ShellLauncher::StillExecuting() const { return lastPid_ && platform_.Running(*lastPid_); }

}  // namespace morv
