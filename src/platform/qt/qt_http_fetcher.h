#pragma once
#include <memory>

#include "platform/http_fetcher.h"

class QNetworkAccessManager;

namespace morv {

// GET requests through QNetworkAccessManager: no redirects, the whole
// request within the time-out, the body cut off (and the answer marked too
// large) past the limit.
class QtHttpFetcher : public IHttpFetcher {
public:
    QtHttpFetcher();
    ~QtHttpFetcher() override;
    void Get(const std::string& url, int timeoutMs, std::size_t maxBytes,
             std::function<void(const HttpResult&)> done) override;

private:
    std::unique_ptr<QNetworkAccessManager> nam_;
};

}  // namespace morv
