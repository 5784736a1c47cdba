/*
 * Checks how the user's data folder is chosen: an absolute XDG path wins, else a folder under the
 * home directory, else an empty string. The first test passes both values as plain arguments. The
 * second changes the process environment itself, so it runs on a fixture that saves HOME and
 * XDG_DATA_HOME beforehand and restores them afterwards.
 */
#include "platform/user_data_dir.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace morv {
namespace {

namespace fs = std::filesystem;

TEST(UserDataDir, FromXdgDataHomeOrTheHomeFolderAndNeverElsewhere) {
    EXPECT_EQ(UserDataDirFrom("/data", "/home/u"), "/data/Morv/Morv");
    EXPECT_EQ(UserDataDirFrom("relative", "/home/u"), "/home/u/.local/share/Morv/Morv");
    EXPECT_EQ(UserDataDirFrom(nullptr, "/home/u"), "/home/u/.local/share/Morv/Morv");
    EXPECT_EQ(UserDataDirFrom("", "/home/u"), "/home/u/.local/share/Morv/Morv");
    EXPECT_EQ(UserDataDirFrom("/data", ""), "/data/Morv/Morv");
    EXPECT_EQ(UserDataDirFrom(nullptr, ""), "") << "no home: no data folder";
    EXPECT_EQ(UserDataDirFrom("relative", ""), "");
}

// The environment as a test found it, put back afterwards.
class SavedEnvironment : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"HOME", "XDG_DATA_HOME"}) {
            const char* v = std::getenv(name);
            // The text is copied because getenv's pointer may go stale once setenv or unsetenv
            // runs; nullopt marks a variable that was not set, which differs from an empty one and
            // is undone with unsetenv.
            saved_.push_back({name, v ? std::optional<std::string>(v) : std::nullopt});
        }
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            if (value) ::setenv(name, value->c_str(), 1);
            else ::unsetenv(name);
        }
    }

private:
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

// Without HOME the home folder is the password database's: reports never go
// to a folder every user may write to.
TEST_F(SavedEnvironment, WithoutHomeThePasswordDatabaseGivesTheHomeFolder) {
    const passwd* pw = getpwuid(geteuid());
    if (!pw || !pw->pw_dir || !fs::path(pw->pw_dir).is_absolute()) GTEST_SKIP() << "this user has no home folder";
    ::unsetenv("HOME");
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(UserHomeDir(), pw->pw_dir);
    const std::string data = DefaultUserDataDir();
    EXPECT_EQ(data, (fs::path(pw->pw_dir) / ".local/share/Morv/Morv").string());
    // rfind with position 0 can match only at the very start, so this says that the data folder
    // does not lie under the temp folder.
    EXPECT_NE(data.rfind(fs::temp_directory_path().string(), 0), 0u);

    FillHomeFromPasswordDatabase();
    ASSERT_NE(std::getenv("HOME"), nullptr);
    EXPECT_STREQ(std::getenv("HOME"), pw->pw_dir);
    ::setenv("HOME", "/elsewhere", 1);
    FillHomeFromPasswordDatabase();
    EXPECT_STREQ(std::getenv("HOME"), "/elsewhere") << "a HOME that is set stays";
}

}  // namespace
}  // namespace morv
