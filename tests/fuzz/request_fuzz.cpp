// libFuzzer target: any bytes from a client as the score server reads them give a defined answer
// (no crash, no hang, no read past the bytes): the head length stays within the bytes and ends on a
// blank line, and a head taken as a request has an upper-case method and a path from the root.
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/score_server/http_request.h"

namespace {
void check(bool ok) {
    if (!ok) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t length = scoreserver::requestHeadLength(bytes);
    check(length <= bytes.size());
    const std::string head = length > 0 ? bytes.substr(0, length) : bytes;
    if (length > 0) check(head.size() >= 4 && head.compare(head.size() - 4, 4, "\r\n\r\n") == 0);
    scoreserver::HttpRequest request;
    if (scoreserver::parseRequestHead(head, request)) {
        check(!request.method.empty() && !request.path.empty() && request.path[0] == '/');
        for (char c : request.method) check(c >= 'A' && c <= 'Z');
        check(request.minorVersion == 0 || request.minorVersion == 1);
    }
    return 0;
}
