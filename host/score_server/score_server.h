// The score server: serves a score site (see score_site.h) over HTTP (http_server_loop.h). The index
// "/korvel/image1.php" is made for each request with page URLs that point at this server; every
// other GET serves a whole file under the site's root (a Range header is ignored, so no answer is
// larger than its file), and nothing outside it. Runs on a thread of its own; start() and stop()
// from one thread.
#pragma once

#include <memory>
#include <string>

#include "host/score_server/http_server_loop.h"

namespace scoreserver {

class ScoreServer {
public:
    ScoreServer();
    ~ScoreServer();  // stops
    ScoreServer(const ScoreServer&) = delete;
    ScoreServer& operator=(const ScoreServer&) = delete;

    // Reads `root`/site.json and listens on `host`:`port` (port 0: a free port). False, with a
    // one-line `error`, when the site cannot be read or the address cannot be bound. `limits` are
    // the connection deadlines and caps (the defaults for a real server; tests shorten them).
    bool start(const std::string& host, int port, const std::string& root, std::string& error,
               const ServerLimits& limits = {});
    void stop();

    int port() const;
    // "http://HOST:PORT" as a client on this machine reaches it (127.0.0.1 for a wildcard host).
    std::string baseUrl() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The Host header of a request when it is a plain host name or address with an optional port
// (what the index may point its URLs at), else empty.
std::string validHostHeader(const std::string& host);

}  // namespace scoreserver
