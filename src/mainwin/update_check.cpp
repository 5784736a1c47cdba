/*
 * Asks a configured server for its version text and tells the user whether a newer release exists.
 * CheckForUpdate cleans the stored address, adds the version path and sends the request only if
 * UpdateAddressAllowed accepts the whole url. The reply comes back through a callback into
 * Answered, which parses it, compares it with own_ and may open the fixed download page. busy_
 * spans the time from request to reply and keeps a second request from starting. The small readers
 * at the top share one position that moves along the text, so each continues where the last one
 * stopped.
 */
#include "mainwin/update_check.h"

#include <cctype>

#include "core/shell_launcher.h"
#include "core/tracer.h"
#include "platform/http_fetcher.h"
#include "platform/message_box.h"
#include "platform/settings_store.h"

namespace morv {

namespace {

std::string Lower(std::string s) {
    // std::tolower is undefined for negative values other than EOF, and a plain char may be
    // negative, hence the step through unsigned char.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Reads a run of one to `most` ASCII digits at `pos` as a number and moves
// past it; false (pos unchanged) when there are none or more than `most`.
bool ReadNumber(const std::string& s, std::size_t& pos, std::size_t most, int& value) {
    std::size_t end = pos;
    while (end < s.size() && s[end] >= '0' && s[end] <= '9') ++end;
    // The limit on digits also keeps the sum below within an int: nine digits reach at most
    // 999999999. Leading zeros count as digits.
    if (end == pos || end - pos > most) return false;
    value = 0;
    for (; pos < end; ++pos) value = value * 10 + (s[pos] - '0');
    return true;
}

// Reads the numbers of `count` dotted fields of one to `most` digits each.
bool ReadDotted(const std::string& s, std::size_t& pos, std::size_t most, int* values, int count) {
    for (int i = 0; i < count; ++i) {
        // The test itself steps over the point, so after a false result pos may have moved and
        // must not be used further.
        if (i > 0 && (pos >= s.size() || s[pos++] != '.')) return false;
        if (!ReadNumber(s, pos, most, values[i])) return false;
    }
    return true;
}

// An address of this computer: "localhost", "[::1]" or 127.a.b.c.
bool LoopbackHost(const std::string& host) {
    if (Lower(host) == "localhost" || host == "[::1]") return true;
    int parts[4] = {};
    std::size_t pos = 0;
    // The whole host has to be used up: "127.0.0.1.com" yields four good fields but stops at
    // position 9 of 13, so it is no loopback address.
    if (!ReadDotted(host, pos, 3, parts, 4) || pos != host.size() || parts[0] != 127) return false;
    return parts[1] <= 255 && parts[2] <= 255 && parts[3] <= 255;
}

// The host of an http(s) address: what stands between "//" and the path,
// without user information and port.
std::string HostOf(const std::string& url) {
    const std::size_t start = url.find("//") + 2;
    std::string authority = url.substr(start, url.find_first_of("/?#", start) - start);
    const std::size_t at = authority.rfind('@');
    if (at != std::string::npos) authority = authority.substr(at + 1);
    // An IPv6 host holds colons itself, so it is taken up to its bracket before the port is cut at
    // a colon. Without a closing bracket, npos + 1 wraps to 0 and the host is empty, which
    // UpdateAddressAllowed refuses.
    if (!authority.empty() && authority[0] == '[') return authority.substr(0, authority.find(']') + 1);
    return authority.substr(0, authority.find(':'));
}

}  // namespace

std::optional<VersionNumber> ParseVersionText(const std::string& text) {
    int parts[3] = {};
    std::size_t pos = 0;
    if (!ReadDotted(text, pos, 9, parts, 3)) return std::nullopt;
    // The server's file may end in white space (a line end).
    for (; pos < text.size(); ++pos)
        if (text[pos] != ' ' && text[pos] != '\t' && text[pos] != '\r' && text[pos] != '\n') return std::nullopt;
    return VersionNumber{parts[0], parts[1], parts[2]};
}

// Fields compare as numbers, not as text: 2.10.0 is newer than 2.9.5 because 10 > 9. Equal
// versions give false.
bool IsNewerVersion(const VersionNumber& s, const VersionNumber& o) {
    if (s.major != o.major) return s.major > o.major;
    if (s.minor != o.minor) return s.minor > o.minor;
    return s.revision > o.revision;
}

bool UpdateAddressAllowed(const std::string& address) {
    if (!IsOpenableUrl(address)) return false;
    const std::string scheme = Lower(address.substr(0, address.find(':')));
    const std::string host = HostOf(address);
    if (host.empty()) return false;
    return scheme == "https" || (scheme == "http" && LoopbackHost(host));
}

std::string VersionText(const VersionNumber& v) {
    return std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.revision);
}

void UpdateCheck::CheckForUpdate() {
    MORV_TRACE("m_Update_Click");
    if (busy_) return;
    std::string base = settings_.GetSetting("Options", "UpdateAddress");
    while (!base.empty() && (base.back() == '/' || base.back() == ' ')) base.pop_back();
    while (!base.empty() && base.front() == ' ') base.erase(0, 1);
    if (base.empty()) {
        box_.Show("No update address is configured.\r\n\r\n"
                  "Set the key UpdateAddress of section Options in the settings\r\n"
                  "to the address of the update server to check for updates.",
                  kUpdateTitle, mb::OKOnly | mb::Information);
        return;
    }
    const std::string url = base + kUpdateVersionPath;
    if (!UpdateAddressAllowed(url)) {
        box_.Show("The update address is not an https address:\r\n" + base +
                      "\r\n\r\nPlain http is used only for a server on this computer.",
                  kUpdateTitle, mb::OKOnly | mb::Exclamation);
        return;
    }
    // Set before Get, so that a callback run from within Get still leaves the flag cleared at the
    // end.
    busy_ = true;
    // The callback uses this object, which must therefore still exist when the reply arrives.
    fetcher_.Get(url, timeoutMs_, kUpdateMaxBytes, [this](const HttpResult& r) {
        // Cleared before the message boxes of Answered, so the end of the request alone decides
        // when another check may start.
        busy_ = false;
        Answered(r.body, r.answered && r.status == 200 && !r.tooLarge);
    });
}

void UpdateCheck::Answered(const std::string& body, bool good) {
    MORV_TRACE("m_Update_Click");
    RunCommand([&] {
        // A failed request and a body that is no version number both end as an empty optional, and
        // so in the same message.
        const std::optional<VersionNumber> server = good ? ParseVersionText(body) : std::nullopt;
        if (!server) {
            box_.Show("The update server is unreachable.", kUpdateTitle, mb::OKOnly | mb::Critical);
            return;
        }
        const std::string own = VersionText(own_);
        if (IsNewerVersion(*server, own_)) {
            // The body is shown as received; having passed ParseVersionText, it holds nothing but
            // digits, points and trailing white space.
            const int a = box_.Show("There is a newer version of Morv available.\r\n\r\n"
                                    "Your current installed version is " + own + "\r\n\r\n"
                                    "Latest version available for download " + body + "\r\n\r\n"
                                    "Would you like to open the download page?\r\n",
                                    kUpdateTitle, mb::YesNo | mb::Exclamation);
            if (a == mb::Yes) OpenAddress(launcher_, box_, kDownloadPage, kUpdateTitle);
        } else {
            box_.Show("You have the latest version of Morv installed.\r\n\r\n"
                      "Your current version is " + own + "\r\n"
                      "Latest version available for download is " + body,
                      kUpdateTitle, mb::OKOnly | mb::Information);
        }
    });
}

}  // namespace morv
