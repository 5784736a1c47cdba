#pragma once
// Fetching a small text over HTTP(S) without blocking the window.
#include <cstddef>
#include <functional>
#include <string>

namespace morv {

struct HttpResult {
    bool answered = false;  // a response arrived (whatever its status)
    int status = 0;         // its HTTP status
    bool tooLarge = false;  // the body was longer than allowed (and was dropped)
    std::string body;
};

class IHttpFetcher {
public:
    virtual ~IHttpFetcher() = default;
    // Starts a GET of url and returns at once; `done` is called once, later,
    // from the event loop: with the response, or unanswered when there was
    // no connection, an error or no complete answer within timeoutMs.
    // Redirects are not followed. A fetcher that goes away drops the calls
    // still pending.
    virtual void Get(const std::string& url, int timeoutMs, std::size_t maxBytes,
                     std::function<void(const HttpResult&)> done) = 0;
};

}  // namespace morv
