// The head of one HTTP/1.x request as the score server reads it: the request line, the few headers
// it acts on, and the target's path with its percent-escapes decoded. Pure functions, any thread.
#pragma once

#include <cstddef>
#include <string>

namespace scoreserver {

struct HttpRequest {
    std::string method;     // "GET", "HEAD", ...
    std::string path;       // the target without its query, percent-decoded ("/pages/a b.jpg")
    int minorVersion = 1;   // HTTP/1.0 or HTTP/1.1
    std::string host;       // the Host header, as sent
    bool keepAlive = true;  // what the client asked for (HTTP/1.1: unless "close"; 1.0: only "keep-alive")
    bool hasBody = false;   // a Content-Length above 0 or any Transfer-Encoding
};

// The length of the head at the start of `bytes` up to and with its blank line, or 0 while the
// blank line has not arrived.
std::size_t requestHeadLength(const std::string& bytes);

// Reads a complete head (as found by requestHeadLength). False for anything that is not a
// well-formed HTTP/1.0 or 1.1 request head, or whose target does not decode to a path.
bool parseRequestHead(const std::string& head, HttpRequest& request);

}  // namespace scoreserver
