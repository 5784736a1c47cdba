#include "core/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

std::string ReadWholeFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        int e = errno;
        if (e == ENOENT) Fail(err::FileNotFound, "File not found: \"" + path + "\"");
        FailErrno(e, "Cannot open", path);
    }
    std::string data;
    char buf[1 << 16];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            int e = errno;
            ::close(fd);
            FailErrno(e, "Cannot read", path);
        }
        data.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return data;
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

void WriteFileReplacing(const std::string& path, const std::string& bytes) {
    std::error_code ec;
    fs::path target = fs::absolute(fs::path(path), ec);
    if (ec || target.filename().empty()) FailErrno(ec ? ec.value() : ENOENT, "Cannot write", path);
    // Write through a link to the file it names.
    if (fs::is_symlink(target, ec)) {
        fs::path real = fs::weakly_canonical(target, ec);
        if (!ec) target = real;
    }
    CreateFolders(target.parent_path().string());

    TempFile tmp;
    std::string pattern = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    tmp.fd = ::mkstemp(pattern.data());
    if (tmp.fd < 0) FailErrno(errno, "Cannot create a file in the folder of", path);
    tmp.path = pattern;
    ::fchmod(tmp.fd, NewFileMode(target.string()));

    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(tmp.fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            FailErrno(errno, "Cannot write", path);
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    if (::fsync(tmp.fd) != 0) FailErrno(errno, "Cannot write", path);
    int fd = tmp.fd;
    tmp.fd = -1;
    if (::close(fd) != 0) FailErrno(errno, "Cannot write", path);
    if (::rename(tmp.path.c_str(), target.c_str()) != 0) FailErrno(errno, "Cannot replace", path);
    tmp.path.clear();
}

}  // namespace morv
