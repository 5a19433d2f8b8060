// A small HTTP/1.1 server that many idle, slow or hostile clients cannot starve: one thread waits on
// every connection at once (epoll), a request head must arrive whole within a deadline, the number
// of connections is capped with the longest-waiting idle or unfinished one closed first, keep-alive
// has a request cap and an idle limit, and a file is sent from disk in pieces as the client takes
// them, so no connection costs more than a small buffer. start() and stop() from one thread; the
// handler runs on the server's thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "host/score_server/http_request.h"

namespace scoreserver {

struct ServerLimits {
    int maxConnections = 1000;     // also kept under the process's descriptor limit
    double idleSeconds = 5;        // a connection with no byte of its next request is closed after this
    double headSeconds = 10;       // a started request head must be complete this long after the wait began
    double sendStallSeconds = 20;  // an answer the client takes no byte of for this long is dropped
    int requestsPerConnection = 100;  // then the connection is closed after its answer
    std::size_t maxHeadBytes = 16 * 1024;
};

struct HttpAnswer {
    int status = 200;
    std::string contentType = "text/plain; charset=utf-8";
    std::string body;  // sent when `file` is -1
    int file = -1;     // an open file sent whole instead (the server closes it)
    std::uint64_t fileSize = 0;
};

class HttpServerLoop {
public:
    using Handler = std::function<HttpAnswer(const HttpRequest&)>;

    HttpServerLoop();
    ~HttpServerLoop();  // stops
    HttpServerLoop(const HttpServerLoop&) = delete;
    HttpServerLoop& operator=(const HttpServerLoop&) = delete;

    // Listens on `host`:`port` (0: a free port) and serves GET and HEAD requests with `handler`.
    // False with a one-line `error` when the address cannot be bound.
    bool start(const std::string& host, int port, const ServerLimits& limits, Handler handler,
               std::string& error);
    void stop();
    int port() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace scoreserver
