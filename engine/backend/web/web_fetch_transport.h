// The HTTP transport of the browser build, on the browser's fetch(). The client's worker (a wasm
// worker thread) cannot run a fetch itself while it blocks, so each transfer is started on the
// page's main thread and the worker waits for its end; a cancel or a time-out aborts the fetch.
// The browser follows redirects itself (http and https only), sends no cookies and applies the
// page's cross-origin rules: another origin's server must allow the page by CORS.
#pragma once

#include <memory>

#include "engine/services/net/http_transport.h"

namespace engine {

class WebFetchTransport final : public HttpTransport {
public:
    // Blocks on a worker thread; on the page's main thread it fails at once (the fetch it waited
    // for could never run).
    HttpOutcome perform(const HttpTransfer& transfer, const std::atomic<bool>& cancel) override;
};

std::unique_ptr<HttpTransport> createWebFetchTransport();

}  // namespace engine
