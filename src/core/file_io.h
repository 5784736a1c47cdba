#pragma once
// Whole-file reading and writing. A write goes to a temporary file in the
// target's folder, is flushed to the disk and then renamed over the target,
// so a failure at any point leaves the previous file whole and removes the
// temporary file; no other file of the folder is ever removed.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace morv {

// The most a file read whole may hold: far more than any project or drawing
// the program writes, far less than it could not hold in memory.
constexpr std::uint64_t kMaxReadBytes = std::uint64_t{256} << 20;

// A regular file opened for reading, so that its first bytes can be looked
// at before the rest is read. Only regular files are opened: a folder, a
// device (/dev/zero), a FIFO or a socket is refused at once, without
// blocking and without reading, and so is a file larger than maxBytes.
// Throws MorvError: FileNotFound (53) when it does not exist,
// PathFileAccess (75) when it is refused or cannot be read.
class FileReader {
public:
    FileReader(const std::string& path, std::uint64_t maxBytes = kMaxReadBytes);
    ~FileReader();
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    // Up to n more bytes (fewer only at the end of the file).
    std::string Read(std::size_t n);
    // The same, appended to out, read straight into it; returns how many.
    std::size_t ReadAppend(std::string& out, std::size_t n);
    // Everything not read yet; refuses a file that has grown past maxBytes.
    std::string ReadRest();
    bool AtEnd() const { return end_; }

private:
    int fd_ = -1;
    std::string path_;
    std::uint64_t maxBytes_;
    std::uint64_t read_ = 0;
    bool end_ = false;
};

// The whole of a regular file, as FileReader reads it.
std::string ReadWholeFile(const std::string& path, std::uint64_t maxBytes = kMaxReadBytes);

// What the name of a save's temporary file holds between the target's name
// and six random characters: ".job.mvj.saving-by-morv-Ab3xYz".
constexpr const char* kSavingInfix = ".saving-by-morv-";

// Creates every missing folder of the path, level by level. Throws MorvError
// (PathNotFound, 76, when a level cannot be made).
void CreateFolders(const std::string& folder);

// Replaces the file at path by the bytes, creating missing folders first.
// Throws MorvError: PathNotFound (76) when the folder cannot be reached or
// made, DiskFull (61), or PathFileAccess (75) for any other failure. The
// previous file stays untouched on failure and no temporary file is left.
void WriteFileReplacing(const std::string& path, const std::string& bytes);
// The same, telling goOn the bytes written so far after each piece of a few
// megabytes; when it answers false the writing stops, the temporary file is
// removed, the file at path is as it was, and false is returned.
bool WriteFileReplacing(const std::string& path, const std::string& bytes,
                        const std::function<bool(std::size_t written)>& goOn);

}  // namespace morv
