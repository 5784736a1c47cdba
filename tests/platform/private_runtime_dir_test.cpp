/*
 * Checks how the folder for a user's runtime files is chosen. PrivateRuntimeDirFrom returns the
 * runtime folder it is given if that is an absolute path closed to others; otherwise it uses a
 * folder in the temporary one, named morv- plus the user id, and makes it if needed. If something
 * unacceptable stands at that place, it returns an empty string and puts the reason in why.
 */
#include "platform/private_runtime_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "child_process.h"

namespace morv {
namespace {

namespace fs = std::filesystem;

class PrivateRuntimeDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps simultaneous runs apart; leftovers under the same name are removed
        // first.
        base_ = fs::temp_directory_path() / ("morv-runtime-test-" + std::to_string(::getpid()));
        fs::remove_all(base_);
        fs::create_directories(base_);
        ::chmod(base_.c_str(), 0755);
    }
    void TearDown() override { fs::remove_all(base_); }
    // A folder under the base with the given mode.
    std::string Folder(const char* name, mode_t mode) {
        const fs::path p = base_ / name;
        // The mode gets a chmod of its own, because the umask would take bits away from a mode
        // given at creation.
        fs::create_directory(p);
        ::chmod(p.c_str(), mode);
        return p.string();
    }
    std::string Own() const { return (base_ / ("morv-" + std::to_string(::geteuid()))).string(); }
    static mode_t Mode(const std::string& p) {
        struct stat st {};
        // lstat reports a link itself and not its target. The mask drops the file type and keeps
        // the permission bits; a missing path gives 0.
        return ::lstat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    }
    fs::path base_;
};

TEST_F(PrivateRuntimeDirTest, TheRuntimeFolderOrAFolderOfTheUsersOwnMadePrivate) {
    const std::string runtime = Folder("run", 0700);
    EXPECT_EQ(PrivateRuntimeDirFrom(runtime.c_str(), base_.c_str()), runtime);
    EXPECT_FALSE(fs::exists(Own())) << "nothing is made when the runtime folder serves";

    // Unset, relative or open to others: the temporary folder's own folder.
    const std::string open = Folder("open", 0755);
    for (const char* xdg : {static_cast<const char*>(nullptr), "", "run", open.c_str()}) {
        std::string why;
        // The base ends in a slash here, which must not be doubled in the result. The first round
        // makes the folder, and the later ones must accept it as it stands.
        EXPECT_EQ(PrivateRuntimeDirFrom(xdg, (base_.string() + "/").c_str(), &why), Own()) << (xdg ? xdg : "unset");
        EXPECT_EQ(Mode(Own()), 0700u);
        EXPECT_TRUE(why.empty()) << why;
    }
}

TEST_F(PrivateRuntimeDirTest, AFolderSomeoneElseCouldHavePlacedIsRefused) {
    const std::string target = Folder("target", 0700);
    struct Case {
        const char* what;
        // Puts something at the path of the user's own folder before the call; lambdas without
        // captures convert to this pointer.
        void (*place)(const std::string& own, const std::string& target);
        const char* reason;
    } cases[] = {
        {"a link", [](const std::string& own, const std::string& t) { fs::create_directory_symlink(t, own); },
         "is a link"},
        {"open to others",
         [](const std::string& own, const std::string&) {
             fs::create_directory(own);
             ::chmod(own.c_str(), 0777);
         },
         "may be entered by other users"},
        {"a file", [](const std::string& own, const std::string&) { std::FILE* f = std::fopen(own.c_str(), "w");
                                                                    if (f) std::fclose(f); },
         "is not a folder"},
    };
    for (const Case& c : cases) {
        // Removing a link does not follow it, so target outlives the first case.
        fs::remove_all(Own());
        c.place(Own(), target);
        std::string why;
        EXPECT_EQ(PrivateRuntimeDirFrom(nullptr, base_.c_str(), &why), "") << c.what;
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
        EXPECT_NE(why.find(Own()), std::string::npos) << why;
    }
}

// Another user made the folder first (needs the tests to run as root, which
// can act as two users).
TEST_F(PrivateRuntimeDirTest, AFolderOfAnotherUserIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs two users";
    // The name is the one user 65534 would look for, but root makes the folder. Mode 0700 leaves
    // its owner as the reason to refuse.
    fs::create_directories(base_ / "morv-65534");
    ::chmod((base_ / "morv-65534").c_str(), 0700);
    const std::string base = base_.string();
    EXPECT_TRUE(test::AsOrdinaryUser([&] {
        std::string why;
        return PrivateRuntimeDirFrom(nullptr, base.c_str(), &why).empty() &&
               why.find("belongs to another user") != std::string::npos;
    }));
}

}  // namespace
}  // namespace morv
