#include "core/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "core/tracer.h"

namespace morv {

namespace fs = std::filesystem;

namespace {
[[noreturn]] void FailErrno(int e, const std::string& what, const std::string& path) {
    std::string text = what + " \"" + path + "\": " + std::strerror(e);
    switch (e) {
        case ENOENT:
        case ENOTDIR: Fail(err::PathNotFound, "Path not found: " + text);
        case ENOSPC:
        case EDQUOT: Fail(err::DiskFull, "Disk full: " + text);
        default: Fail(err::PathFileAccess, "Path/File access error: " + text);
    }
}

// Closes a descriptor and removes a temporary file unless released.
struct TempFile {
    int fd = -1;
    std::string path;
    ~TempFile() {
        if (fd >= 0) ::close(fd);
        if (!path.empty()) ::unlink(path.c_str());
    }
};

mode_t NewFileMode(const std::string& target) {
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) return st.st_mode & 07777;
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}
}  // namespace

FileReader::FileReader(const std::string& path, std::uint64_t maxBytes) : path_(path), maxBytes_(maxBytes) {
    // Without O_NONBLOCK the open of a FIFO would wait for a writer.
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd_ < 0) {
        int e = errno;
        if (e == ENOENT) Fail(err::FileNotFound, "File not found: \"" + path + "\"");
        FailErrno(e, "Cannot open", path);
    }
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        int e = errno;
        ::close(fd_);
        FailErrno(e, "Cannot read", path);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd_);
        Fail(err::PathFileAccess, "Path/File access error: \"" + path + "\" is not a file that can be read");
    }
    if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
        ::close(fd_);
        Fail(err::PathFileAccess, "Path/File access error: \"" + path + "\" is too large to read (" +
                                      std::to_string(st.st_size) + " bytes, at most " + std::to_string(maxBytes) +
                                      ")");
    }
}

FileReader::~FileReader() {
    if (fd_ >= 0) ::close(fd_);
}

std::size_t FileReader::ReadAppend(std::string& out, std::size_t n) {
    const std::size_t start = out.size();
    std::size_t got = 0;
    while (got < n && !end_) {
        // The file is read straight into the string, a megabyte at most at
        // a time, so that asking for much of a small file holds little.
        const std::size_t chunk = std::min(n - got, std::size_t{1} << 20);
        out.resize(start + got + chunk);
        const ssize_t r = ::read(fd_, out.data() + start + got, chunk);
        if (r <= 0) {
            const int error = errno;
            out.resize(start + got);
            if (r == 0) {
                end_ = true;
                break;
            }
            if (error == EINTR) continue;
            FailErrno(error, "Cannot read", path_);
        }
        read_ += static_cast<std::uint64_t>(r);
        got += static_cast<std::size_t>(r);
        out.resize(start + got);
        if (read_ > maxBytes_) {
            Fail(err::PathFileAccess, "Path/File access error: \"" + path_ + "\" is too large to read (more than " +
                                          std::to_string(maxBytes_) + " bytes)");
        }
    }
    return got;
}

std::string FileReader::Read(std::size_t n) {
    std::string out;
    ReadAppend(out, n);
    return out;
}

std::string FileReader::ReadRest() {
    std::string out;
    while (!end_) ReadAppend(out, std::size_t{1} << 20);
    return out;
}

std::string ReadWholeFile(const std::string& path, std::uint64_t maxBytes) {
    FileReader f(path, maxBytes);
    return f.ReadRest();
}

void CreateFolders(const std::string& folder) {
    if (folder.empty()) return;
    std::error_code ec;
    fs::path p = fs::absolute(fs::path(folder), ec);
    if (ec) FailErrno(ec.value(), "Cannot reach folder", folder);
    fs::path built;
    for (const fs::path& part : p) {
        built /= part;
        if (fs::is_directory(built, ec)) continue;
        // A file where a folder should be: the path cannot be found.
        if (fs::exists(built, ec)) FailErrno(ENOTDIR, "Not a folder:", built.string());
        if (!fs::create_directory(built, ec) && !fs::is_directory(built))
            FailErrno(ec ? ec.value() : ENOTDIR, "Cannot create folder", built.string());
    }
}

namespace {

// The file a path names once every symbolic link is followed, also a link
// whose file does not exist yet; a loop of links cannot be written through.
fs::path FollowLinks(fs::path target, const std::string& path) {
    std::error_code ec;
    for (int hops = 0; fs::is_symlink(fs::symlink_status(target, ec)); ++hops) {
        if (hops == 40) FailErrno(ELOOP, "Cannot write", path);
        fs::path next = fs::read_symlink(target, ec);
        if (ec) FailErrno(ec.value(), "Cannot write", path);
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    return target.lexically_normal();
}

// Only a regular file the user may write is replaced.
void CheckTarget(const fs::path& target, const std::string& path) {
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0) return;  // a new file
    if (!S_ISREG(st.st_mode))
        Fail(err::PathFileAccess, "Path/File access error: \"" + path + "\" is not a file that can be written");
    if (::access(target.c_str(), W_OK) != 0)
        Fail(err::PathFileAccess, "Path/File access error: \"" + path + "\" is read-only");
}

}  // namespace

void WriteFileReplacing(const std::string& path, const std::string& bytes) {
    (void)WriteFileReplacing(path, bytes, nullptr);
}

bool WriteFileReplacing(const std::string& path, const std::string& bytes,
                        const std::function<bool(std::size_t written)>& goOn) {
    // Going past the file-size limit must fail the write, not end the program.
    static const bool ignoreSizeSignal = [] {
        std::signal(SIGXFSZ, SIG_IGN);
        return true;
    }();
    (void)ignoreSizeSignal;
    std::error_code ec;
    fs::path target = fs::absolute(fs::path(path), ec);
    if (ec || target.filename().empty()) FailErrno(ec ? ec.value() : ENOENT, "Cannot write", path);
    // Write through a link to the file it names.
    target = FollowLinks(target, path);
    CheckTarget(target, path);
    CreateFolders(target.parent_path().string());

    // The temporary file is this save's own: made new by mkstemp, removed
    // by this save when it fails. No other file of the folder is touched,
    // whatever its name: one left by a save the system killed stays for the
    // user to see, under a name that tells what it is.
    TempFile tmp;
    std::string pattern =
        (target.parent_path() / ("." + target.filename().string() + kSavingInfix + "XXXXXX")).string();
    tmp.fd = ::mkstemp(pattern.data());
    if (tmp.fd < 0) FailErrno(errno, "Cannot create a file in the folder of", path);
    tmp.path = pattern;
    ::fchmod(tmp.fd, NewFileMode(target.string()));

    // Told between pieces of this size, when someone is told at all.
    constexpr std::size_t kPiece = std::size_t{4} << 20;
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(tmp.fd, p, goOn ? std::min(left, kPiece) : left);
        if (n < 0) {
            if (errno == EINTR) continue;
            FailErrno(errno, "Cannot write", path);
        }
        p += n;
        left -= static_cast<std::size_t>(n);
        if (goOn && !goOn(bytes.size() - left)) return false;  // the temporary file goes with tmp
    }
    if (::fsync(tmp.fd) != 0) FailErrno(errno, "Cannot write", path);
    if (::rename(tmp.path.c_str(), target.c_str()) != 0) FailErrno(errno, "Cannot replace", path);
    tmp.path.clear();
    int fd = tmp.fd;
    tmp.fd = -1;
    if (::close(fd) != 0) FailErrno(errno, "Cannot write", path);
    return true;
}

}  // namespace morv
