// The HTTP transport on libcurl: one easy handle per transfer, http and https only (redirects
// too), the body capped in the write callback, the read time-out as a low-speed abort.
#pragma once

#include <memory>

#include "engine/services/net/http_transport.h"

namespace engine {

class CurlHttpTransport final : public HttpTransport {
public:
    CurlHttpTransport();  // initialises libcurl once per process
    HttpOutcome perform(const HttpTransfer& transfer, const std::atomic<bool>& cancel) override;
};

std::unique_ptr<HttpTransport> createCurlHttpTransport();

}  // namespace engine
