#pragma once
// Starting other programs and opening web and mail addresses in the user's
// own programs. Nothing goes through a shell: a program is started by its
// path alone, without arguments and without expanding anything in it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace morv {

class ILauncher {
public:
    virtual ~ILauncher() = default;
    // Starts the program at path on its own (the caller does not wait);
    // returns its process id, or none when it could not be started.
    virtual std::optional<int64_t> StartDetached(const std::string& path) = 0;
    // Whether the process with this id still runs.
    virtual bool Running(int64_t pid) const = 0;
    // Opens an address with the user's default program for it (the browser,
    // the mail program). False when nothing could open it.
    virtual bool OpenUrl(const std::string& url) = 0;
};

// A launcher that starts and opens nothing: it records every request and
// answers from its fields. For headless tests.
class RecordingLauncher : public ILauncher {
public:
    std::optional<int64_t> StartDetached(const std::string& path) override {
        started.push_back(path);
        return startResult;
    }
    bool Running(int64_t) const override { return running; }
    bool OpenUrl(const std::string& url) override {
        opened.push_back(url);
        return openResult;
    }
    std::vector<std::string> started, opened;
    std::optional<int64_t> startResult = 4242;
    bool openResult = true;
    bool running = false;
};

}  // namespace morv
