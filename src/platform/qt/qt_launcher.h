#pragma once
#include "platform/launcher.h"

namespace morv {

// Programs started with QProcess::startDetached (by path, no shell, no
// arguments); addresses opened with QDesktopServices.
class QtLauncher : public ILauncher {
public:
    std::optional<int64_t> StartDetached(const std::string& path) override;
    bool Running(int64_t pid) const override;
    bool OpenUrl(const std::string& url) override;
};

}  // namespace morv
