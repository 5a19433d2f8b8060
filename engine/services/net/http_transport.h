// The seam between the HTTP client and the library that moves the bytes: one blocking transfer
// with the limits the client sets. The libcurl backend implements it (engine/backend/curl); tests
// may put a fake in its place.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>

namespace engine {

enum class HttpRequestType { Get = 0, Post = 1 };

// The time-outs of a transfer unless the client is given others, in seconds.
inline constexpr double kDefaultConnectTimeout = 10.0;
inline constexpr double kDefaultReadTimeout = 60.0;

// One transfer as the client asks for it.
struct HttpTransfer {
    std::string url;
    HttpRequestType type = HttpRequestType::Get;
    std::string data;  // sent as the body of a POST; a GET sends none
    // Seconds to open the connection, and seconds without a received byte before the transfer fails.
    double connectTimeout = kDefaultConnectTimeout;
    double readTimeout = kDefaultReadTimeout;
    std::size_t maxBody = 0;  // bytes; a longer body fails the transfer and is not kept
    int maxRedirects = 0;     // redirects followed (http and https targets only)
};

// What came back. `finished` is false when the transfer itself failed (no connection, a time-out,
// a refused redirect, a body over the cap, cancelled); `status` is the last HTTP status seen (0 when
// none). The client decides what counts as success.
struct HttpOutcome {
    bool finished = false;
    long status = 0;
    std::string error;  // one line, when !finished
    std::string body;   // empty when the body was over the cap
};

class HttpTransport {
public:
    virtual ~HttpTransport() = default;
    // Carries out `transfer`, blocking. Only http and https URLs are fetched, redirects included.
    // Returns early, unfinished, soon after `cancel` becomes true. Called on the client's worker.
    virtual HttpOutcome perform(const HttpTransfer& transfer, const std::atomic<bool>& cancel) = 0;
};

}  // namespace engine
