// The update check's answer comes from a server: any status, any body, an
// answer cut short or too long. The first byte chooses how it arrives; the
// rest is the body. A version read from it reads back the same; the check
// tells the user exactly one thing, and opens nothing but the fixed
// download page, and only when the server's version is newer.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "core/shell_launcher.h"
#include "mainwin/update_check.h"
#include "platform/http_fetcher.h"
#include "platform/launcher.h"
#include "platform/memory_settings_store.h"
#include "platform/scripted_message_box.h"

using namespace morv;

namespace {

// Answers at once with the fuzzed reply.
struct ReplyFetcher : IHttpFetcher {
    HttpResult reply;
    void Get(const std::string&, int, std::size_t maxBytes, std::function<void(const HttpResult&)> done) override {
        HttpResult r = reply;
        if (r.body.size() > maxBytes) {
            r.body.clear();
            r.tooLarge = true;
        }
        done(r);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t how = data[0];
    const std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);

    const auto v = ParseVersionText(body);
    if (v) {
        const auto again = ParseVersionText(VersionText(*v));
        if (!again || again->major != v->major || again->minor != v->minor || again->revision != v->revision)
            __builtin_trap();
    }

    MemorySettingsStore settings;
    settings.SaveSetting("Options", "UpdateAddress", (how & 8) ? "http://127.0.0.1:8080/" : "https://updates.example");
    ScriptedMessageBox box;
    if (how & 16) box.answers.push_back(mb::No);
    ReplyFetcher fetcher;
    fetcher.reply = {(how & 1) == 0, (how & 2) ? 404 : 200, false, body};
    RecordingLauncher platform;
    ShellLauncher launcher{platform};
    const VersionNumber own{9, 2, 14};
    UpdateCheck check{settings, box, fetcher, launcher, own};
    check.CheckForUpdate();
    if (check.Busy() || box.shown.size() != 1) __builtin_trap();
    const bool newer = v && fetcher.reply.answered && fetcher.reply.status == 200 && body.size() <= kUpdateMaxBytes &&
                       IsNewerVersion(*v, own);
    const bool opened = !platform.opened.empty();
    if (opened && (platform.opened.size() != 1 || platform.opened[0] != kDownloadPage)) __builtin_trap();
    if (opened != (newer && !(how & 16))) __builtin_trap();
    return 0;
}
