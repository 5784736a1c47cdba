// Saving replaces only what it should: a regular file the user may write,
// reached through its links, and no other file of its folder; a file
// too large for the process's limit fails with a message.
#include "core/file_io.h"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "core/tracer.h"

namespace morv {
namespace {

namespace fs = std::filesystem;

class FileWriteTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("morv_file_io_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir_);
    }
    fs::path Path(const std::string& name) const { return dir_ / name; }
    static void Write(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }
    static std::string Read(const fs::path& p) { return ReadWholeFile(p.string()); }
    // The description of the error the save fails with ("" when it works).
    static std::string SaveError(const fs::path& p, const std::string& bytes) {
        try {
            WriteFileReplacing(p.string(), bytes);
        } catch (const MorvError& e) {
            return e.Description();
        }
        return "";
    }
    std::size_t Entries() const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
    }

    fs::path dir_;
};

TEST_F(FileWriteTest, RefusesReadOnlyAndNonRegularTargets) {
    Write(Path("locked.mvj"), "keep");
    fs::permissions(Path("locked.mvj"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(dir_, fs::perms::all);  // the folder itself may be written
    EXPECT_TRUE(test::AsOrdinaryUser(
        [&] { return SaveError(Path("locked.mvj"), "new").find("is read-only") != std::string::npos; }));
    EXPECT_EQ(Read(Path("locked.mvj")), "keep");
    ASSERT_EQ(::mkfifo(Path("pipe.mvj").c_str(), 0600), 0);
    EXPECT_NE(SaveError(Path("pipe.mvj"), "new").find("is not a file that can be written"), std::string::npos);
    EXPECT_TRUE(fs::is_fifo(Path("pipe.mvj")));
    EXPECT_NE(SaveError("/dev/null", "new").find("is not a file that can be written"), std::string::npos);
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_EQ(Entries(), 2u);  // no temporary file left
}

TEST_F(FileWriteTest, FollowsLinksAlsoToAFileNotYetThere) {
    fs::create_directories(Path("real"));
    Write(Path("real/a.mvj"), "old");
    fs::create_symlink("real/a.mvj", Path("link.mvj"));
    fs::create_symlink("link.mvj", Path("link2.mvj"));
    EXPECT_EQ(SaveError(Path("link2.mvj"), "new"), "");
    EXPECT_TRUE(fs::is_symlink(Path("link.mvj")));
    EXPECT_TRUE(fs::is_symlink(Path("link2.mvj")));
    EXPECT_EQ(Read(Path("real/a.mvj")), "new");

    fs::create_symlink(Path("real/b.mvj"), Path("dangling.mvj"));
    EXPECT_EQ(SaveError(Path("dangling.mvj"), "made"), "");
    EXPECT_TRUE(fs::is_symlink(Path("dangling.mvj")));
    EXPECT_EQ(Read(Path("real/b.mvj")), "made");

    fs::create_symlink("loop1", Path("loop2"));
    fs::create_symlink("loop2", Path("loop1"));
    EXPECT_NE(SaveError(Path("loop1"), "x"), "");
}

// A save touches no file but its target: files of the user's named like a
// temporary file of the target (a dot, the target's name, six characters),
// even one named as this program names its own, outlive saves that work
// and saves that fail, and a failed save leaves nothing of its own.
TEST_F(FileWriteTest, SavesLeaveEveryOtherFileOfTheFolder) {
    const std::vector<std::string> users = {".p.mvj.backup", ".p.mvj.notes1", ".p.mvj.Ab3xYz",
                                            std::string(".p.mvj") + kSavingInfix + "Qw12Er", ".q.mvj.Ab3xYz"};
    for (const std::string& name : users) Write(Path(name), "the user's " + name);
    EXPECT_EQ(SaveError(Path("p.mvj"), "saved"), "");
    EXPECT_EQ(SaveError(Path("p.mvj"), "saved again"), "");
    // A save stopped once its temporary file holds bytes.
    EXPECT_FALSE(WriteFileReplacing(Path("p.mvj").string(), std::string(5 << 20, 'x'),
                                    [](std::size_t) { return false; }));
    for (const std::string& name : users) EXPECT_EQ(Read(Path(name)), "the user's " + name) << name;
    EXPECT_EQ(Read(Path("p.mvj")), "saved again");
    EXPECT_EQ(Entries(), users.size() + 1);  // the users' files and p.mvj
}

// A file read in pieces of any size, appended to text already there or
// taken alone, reads as its bytes; at its end nothing more comes.
TEST_F(FileWriteTest, AFileReadInPiecesReadsAsItsBytes) {
    std::string bytes(3 * 1024 * 1024 + 777, '\0');
    for (std::size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<char>((k * 131 + k / 4099) % 251);
    Write(Path("pieces.dxf"), bytes);
    FileReader file(Path("pieces.dxf").string());
    std::string read = "held";
    EXPECT_EQ(file.ReadAppend(read, 3), 3u);
    EXPECT_EQ(file.ReadAppend(read, 1536 * 1024), 1536u * 1024);
    read += file.Read(5);
    EXPECT_EQ(file.ReadAppend(read, 1 << 20), std::size_t{1} << 20);
    EXPECT_FALSE(file.AtEnd());
    EXPECT_EQ(file.ReadAppend(read, 1 << 20), bytes.size() - 3 - 1536 * 1024 - 5 - (1 << 20));
    EXPECT_TRUE(file.AtEnd());
    EXPECT_EQ(file.ReadAppend(read, 10), 0u);
    EXPECT_EQ(read, "held" + bytes);
    EXPECT_EQ(Read(Path("pieces.dxf")), bytes);
}

TEST_F(FileWriteTest, PastTheFileSizeLimitTheSaveFailsAndTheProgramLives) {
    Write(Path("big.mvj"), "old");
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        struct rlimit rl {4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &rl);
        const std::string error = SaveError(Path("big.mvj"), std::string(100000, 'x'));
        ::_exit(error.find("File too large") != std::string::npos ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status)) << "killed by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Read(Path("big.mvj")), "old");
    EXPECT_EQ(Entries(), 1u);
}

}  // namespace
}  // namespace morv
