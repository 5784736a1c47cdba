/*
 * Checks the update check from the version text and the address rule up to the message the user
 * sees. CheckForUpdate reads the address from the settings, hands a request to the fetcher and
 * returns; the answer arrives later through a callback, which parses the body, compares it with
 * the own version and shows a box. The fixture holds that callback back, so a test can look at the
 * state between request and answer. A page is opened through the launcher only after a Yes.
 */
#include "mainwin/update_check.h"

#include <gtest/gtest.h>

#include "core/shell_launcher.h"
#include "platform/http_fetcher.h"
#include "platform/launcher.h"
#include "platform/memory_settings_store.h"
#include "platform/scripted_message_box.h"

using namespace morv;

namespace {

// Holds each request until the test answers it.
struct HeldFetcher : IHttpFetcher {
    void Get(const std::string& url, int timeoutMs, std::size_t maxBytes,
             std::function<void(const HttpResult&)> done) override {
        urls.push_back(url);
        timeout = timeoutMs;
        limit = maxBytes;
        pending = std::move(done);
    }
    void Answer(HttpResult r) {
        // The callback is taken out and the member cleared before the call, so a new request
        // started from inside the callback would not be wiped afterwards. Answer needs a request
        // waiting: calling an empty std::function throws.
        auto f = std::move(pending);
        pending = nullptr;
        f(r);
    }
    std::vector<std::string> urls;
    int timeout = 0;
    std::size_t limit = 0;
    std::function<void(const HttpResult&)> pending;
};

// A complete answer with status 200 that was not too long; only the body varies.
HttpResult Ok(const std::string& body) { return {true, 200, false, body}; }

class UpdateCheckTest : public ::testing::Test {
protected:
    // This runs after check is built, so the address has to be read at each check and not in the
    // constructor. The slash at its end must not be doubled in the request.
    void SetUp() override { settings.SaveSetting("Options", "UpdateAddress", "https://updates.example/"); }
    MemorySettingsStore settings;
    ScriptedMessageBox box;
    HeldFetcher fetcher;
    RecordingLauncher platform;
    ShellLauncher launcher{platform};
    // Members are built in the order they are declared, so check stands after the objects it is
    // given, as launcher stands after platform.
    UpdateCheck check{settings, box, fetcher, launcher, VersionNumber{9, 2, 14}};
};

}  // namespace

TEST(UpdateVersion, ComparesMajorThenMinorThenRevision) {
    const VersionNumber own{9, 2, 14};
    struct Case {
        const char* text;
        bool newer;
    } cases[] = {
        {"9.2.15", true}, {"9.3.0", true}, {"10.0.0", true},
        {"9.2.14", false}, {"9.1.99", false}, {"8.9.99", false},
    };
    // The first part that differs decides: 9.3.0 is newer than 9.2.14 although its revision is
    // smaller, and 8.9.99 is older although its minor number is larger. An equal version is not
    // newer.
    for (const Case& c : cases) {
        const auto v = ParseVersionText(c.text);
        ASSERT_TRUE(v) << c.text;
        EXPECT_EQ(IsNewerVersion(*v, own), c.newer) << c.text;
    }
    // The text must be exactly three numbers of digits with nothing before them; signs, a fourth
    // part, or a digit after the line end refuse it.
    for (const char* bad : {"", "9.2", "9.2.x", "v9.2.14", "9.2.14.1", "9.2.14 beta", "<b>9.2.14</b>", "1234567890.0.0",
                            " 9.2.14", "9..14", "9.2.", "+9.2.14", "9.2.-1", "9.2.14\n1"})
        EXPECT_FALSE(ParseVersionText(bad)) << bad;
    EXPECT_TRUE(ParseVersionText("9.2.14\r\n"));
    // Nine digits are the most a part may have, which fits a 32-bit int; the ten digits above are
    // refused. Leading zeros count as digits but not in the value, and blanks, tabs and line ends
    // are allowed only behind the version.
    const auto widest = ParseVersionText("123456789.000000007.0 \t\r\n");
    ASSERT_TRUE(widest);
    EXPECT_EQ(widest->major, 123456789);
    EXPECT_EQ(widest->minor, 7);
    EXPECT_EQ(widest->revision, 0);
}

TEST(UpdateVersion, PlainHttpOnlyToThisComputer) {
    struct Case {
        const char* url;
        bool allowed;
    } cases[] = {
        {"https://updates.example/updates/morvupdver.txt", true},
        {"http://127.0.0.1:8080/updates/morvupdver.txt", true},
        {"http://127.1.2.3/x", true},
        {"http://localhost/x", true},
        {"http://[::1]:99/x", true},
        {"http://updates.example/x", false},
        {"http://127.0.0.1@updates.example/x", false},  // the host is after the "@"
        {"http://127.0.0.1.updates.example/x", false},
        {"http://127.0.0.256/x", false},
        {"http://127.255.255.255/x", true},
        {"http://127.000.0.1/x", true},
        {"http://127.0.0.1000/x", false},
        {"http://127.0.1/x", false},
        {"http://127.0.0./x", false},
        {"http://128.0.0.1/x", false},
        {"http://0127.0.0.1/x", false},
        {"ftp://127.0.0.1/x", false},
        {"file:///etc/hosts", false},
        {"https:///x", false},
    };
    for (const Case& c : cases) EXPECT_EQ(UpdateAddressAllowed(c.url), c.allowed) << c.url;
}

TEST_F(UpdateCheckTest, NewerVersionAsksAndOpensTheFixedDownloadPageOnYes) {
    check.CheckForUpdate();
    ASSERT_EQ(fetcher.urls.size(), 1u);
    EXPECT_EQ(fetcher.urls[0], "https://updates.example/updates/morvupdver.txt");
    EXPECT_EQ(fetcher.timeout, 10000);
    EXPECT_EQ(fetcher.limit, 64u);
    EXPECT_TRUE(check.Busy());
    check.CheckForUpdate();  // a second click while it runs asks nothing more
    EXPECT_EQ(fetcher.urls.size(), 1u);
    EXPECT_TRUE(box.shown.empty());

    fetcher.Answer(Ok("9.3.0\n"));
    EXPECT_FALSE(check.Busy());
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].title, "Morv Program Update");
    EXPECT_EQ(box.shown[0].style, mb::YesNo | mb::Exclamation);
    // The body goes into the message as it was received, which is why the server's line feed
    // stands before the \r\n here.
    EXPECT_EQ(box.shown[0].text,
              "There is a newer version of Morv available.\r\n\r\nYour current installed version is 9.2.14\r\n\r\n"
              "Latest version available for download 9.3.0\n\r\n\r\nWould you like to open the download page?\r\n");
    // No answer was scripted for this box, and the page still opens: the scripted box then answers
    // as if Yes were pressed.
    EXPECT_EQ(platform.opened, std::vector<std::string>{kDownloadPage});
    EXPECT_EQ(kDownloadPage, "https://morv.example/html/download.html");  // the one reserved placeholder

    box.answers = {mb::No};
    check.CheckForUpdate();
    fetcher.Answer(Ok("10.0.0"));
    // The count is still the one from the first check; No adds nothing.
    EXPECT_EQ(platform.opened.size(), 1u);
}

TEST_F(UpdateCheckTest, SameOrOlderVersionSaysSo) {
    check.CheckForUpdate();
    fetcher.Answer(Ok("9.1.99"));
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].style, mb::OKOnly | mb::Information);
    EXPECT_EQ(box.shown[0].text,
              "You have the latest version of Morv installed.\r\n\r\nYour current version is 9.2.14\r\n"
              "Latest version available for download is 9.1.99");
    EXPECT_TRUE(platform.opened.empty());
}

TEST_F(UpdateCheckTest, AnythingButAVersionWithStatus200IsUnreachable) {
    const HttpResult answers[] = {
        {},                              // no connection, no answer in time
        {true, 404, false, "9.9.9"},     // status
        {true, 200, true, ""},           // too long
        {true, 200, false, "<html>"},    // not a version
        {true, 200, false, ""},
    };
    for (const HttpResult& a : answers) {
        box.shown.clear();
        check.CheckForUpdate();
        // Answering also ends the check. Otherwise it would stay busy and the next pass would send
        // no request.
        fetcher.Answer(a);
        ASSERT_EQ(box.shown.size(), 1u) << a.status << " " << a.body;
        EXPECT_EQ(box.shown[0].text, "The update server is unreachable.");
        EXPECT_EQ(box.shown[0].style, mb::OKOnly | mb::Critical);
    }
    EXPECT_TRUE(platform.opened.empty());
}

TEST_F(UpdateCheckTest, WithoutAnAllowedAddressNothingIsAsked) {
    settings.SaveSetting("Options", "UpdateAddress", "");
    check.CheckForUpdate();
    settings.SaveSetting("Options", "UpdateAddress", "http://updates.example");
    check.CheckForUpdate();
    EXPECT_TRUE(fetcher.urls.empty());
    // A refused address must not leave the check busy, or the second call would have been ignored
    // and only one box shown.
    EXPECT_FALSE(check.Busy());
    ASSERT_EQ(box.shown.size(), 2u);
    // Searching backwards from position 0 can match only at the start, so this tests how the text
    // begins.
    EXPECT_EQ(box.shown[0].text.rfind("No update address is configured.", 0), 0u);
    EXPECT_NE(box.shown[1].text.find("not an https address"), std::string::npos);
}
