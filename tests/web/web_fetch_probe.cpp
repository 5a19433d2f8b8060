// A page of its own for the browser test of the web HTTP transport: it carries out one transfer at a
// time on a worker thread, as the HTTP client does, and hands the outcome to the page as JSON text.
// Built beside the web build's site (BUILD/probe), never published with it.
#include <emscripten/emscripten.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "engine/backend/web/web_fetch_transport.h"
#include "engine/core/json_text.h"

namespace {

std::mutex g_mutex;
std::string g_result;
bool g_done = false;
std::atomic<bool> g_cancel{false};
std::thread g_worker;

std::string outcomeJson(const engine::HttpOutcome& o) {
    return "{\"finished\": " + std::string(o.finished ? "true" : "false") +
           ", \"status\": " + std::to_string(o.status) + ", \"error\": " + engine::jsonQuote(o.error) +
           ", \"body\": " + engine::jsonQuote(o.body) + "}";
}

void deliver(const engine::HttpOutcome& outcome) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_result = outcomeJson(outcome);
    g_done = true;
}

}  // namespace

extern "C" {
// Starts a transfer on a worker thread; probe_result() has its outcome once it ends. `post` sends
// `data` as the body of a POST. `onMain` carries it out on the page's main thread instead.
EMSCRIPTEN_KEEPALIVE void probe_start(const char* url, double connectSeconds, double readSeconds,
                                      double maxBody, int post, const char* data, int onMain) {
    if (g_worker.joinable()) g_worker.join();  // the test asks for one transfer after another
    engine::HttpTransfer transfer;
    transfer.url = url;
    transfer.type = post ? engine::HttpRequestType::Post : engine::HttpRequestType::Get;
    transfer.data = data;
    transfer.connectTimeout = connectSeconds;
    transfer.readTimeout = readSeconds;
    transfer.maxBody = static_cast<std::size_t>(maxBody);
    transfer.maxRedirects = 5;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_done = false;
    }
    g_cancel = false;
    if (onMain) {
        deliver(engine::WebFetchTransport().perform(transfer, g_cancel));
        return;
    }
    g_worker = std::thread([transfer] { deliver(engine::WebFetchTransport().perform(transfer, g_cancel)); });
}

EMSCRIPTEN_KEEPALIVE void probe_cancel() {
    g_cancel = true;
}

// The last transfer's outcome as JSON, or null while it runs.
EMSCRIPTEN_KEEPALIVE const char* probe_result() {
    static std::string copy;
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_done) return nullptr;
    copy = g_result;
    return copy.c_str();
}
}

int main() {
    // The runtime stays alive after main returns: the page calls in from here on.
    return 0;
}
