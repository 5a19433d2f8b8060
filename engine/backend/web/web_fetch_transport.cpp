// fetch() transport. A transfer is registered under a number, started on the main thread (where
// the page's JavaScript runs), and handed back through piano_web_fetch_finished, which wakes the
// waiting worker. The worker never waits for the main thread to abort anything: on a cancel it
// unregisters the transfer, asks for the abort and returns, so a main thread that joins the
// client's worker cannot deadlock with it. What a dropped transfer still delivers is freed unread.
#include "engine/backend/web/web_fetch_transport.h"

#include <emscripten/emscripten.h>
#include <emscripten/threading.h>

#include <cctype>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>

namespace engine {

namespace {

struct Pending {
    HttpTransfer transfer;
    bool done = false;
    HttpOutcome outcome;
};

std::mutex g_mutex;
std::condition_variable g_wake;
std::map<int, std::shared_ptr<Pending>> g_pending;
int g_nextId = 1;

double milliseconds(double seconds) {
    if (!(seconds > 0.0)) return 0.0;
    return std::ceil(std::fmin(seconds, 1e6) * 1000.0);
}

bool isWebAddress(const std::string& url) {
    std::string scheme;
    for (char c : url.substr(0, 8)) scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return (scheme.rfind("http://", 0) == 0 && url.size() > 7) ||
           (scheme.rfind("https://", 0) == 0 && url.size() > 8);
}

// clang-format off
// Runs on the main thread. The time-outs: `connectMs` until the response's headers are in (a page
// cannot tell the connection from the server's wait), then `readMs` without a received byte. A
// body announced over `maxBody` is refused at its headers; the body is also counted as it streams
// in, so one that announces no length is stopped as soon as it is over.
// The wasm memory is viewed afresh for each copy: it may have grown since a view was taken.
EM_JS(void, startFetch, (int id, const char* urlText, int post, const char* data, int dataSize,
                         double maxBody, double connectMs, double readMs, int follow), {
    var fetches = Module.pianoFetches || (Module.pianoFetches = {});
    var controller = new AbortController();
    var job = { controller: controller, why: "" };
    fetches[id] = job;
    var status = 0;
    var timer = 0;
    function arm(ms, why) {
        clearTimeout(timer);
        timer = ms > 0 ? setTimeout(function() { job.why = why; controller.abort(); }, ms) : 0;
    }
    function finish(body, error) {
        clearTimeout(timer);
        if (fetches[id] !== job) return;
        delete fetches[id];
        var pointer = 0;
        if (body) {
            pointer = _malloc(Math.max(body.length, 1));
            new Uint8Array(wasmMemory.buffer).set(body, pointer);
        }
        _piano_web_fetch_finished(id, status, pointer, body ? body.length : 0,
                                  error === null ? 0 : allocateUTF8(error));
    }
    var init = { method: post ? "POST" : "GET", redirect: follow ? "follow" : "manual", credentials: "omit",
                 cache: "no-cache", signal: controller.signal };
    if (post) {
        init.body = new Uint8Array(wasmMemory.buffer, data, dataSize).slice();
        init.headers = { "Content-Type": "application/x-www-form-urlencoded" };
    }
    arm(connectMs, "connect");
    fetch(UTF8ToString(urlText), init).then(function(response) {
        if (response.type === "opaqueredirect") throw new Error("redirect not followed");
        status = response.status;
        if (Number(response.headers.get("Content-Length")) > maxBody) {
            job.why = "size";
            controller.abort();
            throw new Error("over the cap");
        }
        arm(readMs, "read");
        var reader = response.body ? response.body.getReader() : null;
        var chunks = [];
        var total = 0;
        function pump() {
            if (!reader) return null;
            return reader.read().then(function(part) {
                if (part.done) return null;
                total += part.value.length;
                if (total > maxBody) {
                    chunks = [];
                    job.why = "size";
                    controller.abort();
                    throw new Error("over the cap");
                }
                chunks.push(part.value);
                arm(readMs, "read");
                return pump();
            });
        }
        return Promise.resolve(pump()).then(function() {
            var body = new Uint8Array(total);
            var at = 0;
            chunks.forEach(function(chunk) { body.set(chunk, at); at += chunk.length; });
            finish(body, null);
        });
    }).catch(function(error) {
        if (job.why === "connect") finish(null, "no answer within " + connectMs / 1000 + " s");
        else if (job.why === "read") finish(null, "no data for " + readMs / 1000 + " s");
        else if (job.why === "size") finish(null, "body larger than " + maxBody + " bytes");
        else finish(null, (error && error.message) || "the transfer failed");
    });
});

EM_JS(void, abortFetch, (int id), {
    var job = Module.pianoFetches && Module.pianoFetches[id];
    if (!job) return;
    delete Module.pianoFetches[id];
    job.why = "cancelled";
    job.controller.abort();
});
// clang-format on

void startOnMainThread(int id) {
    std::shared_ptr<Pending> pending;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        auto found = g_pending.find(id);
        if (found == g_pending.end()) return;  // cancelled before it began
        pending = found->second;
    }
    const HttpTransfer& t = pending->transfer;
    const bool post = t.type == HttpRequestType::Post;
    startFetch(id, t.url.c_str(), post ? 1 : 0, t.data.data(), static_cast<int>(t.data.size()),
               static_cast<double>(t.maxBody), milliseconds(t.connectTimeout), milliseconds(t.readTimeout),
               t.maxRedirects > 0 ? 1 : 0);
}

void abortOnMainThread(int id) {
    abortFetch(id);
}

}  // namespace

HttpOutcome WebFetchTransport::perform(const HttpTransfer& transfer, const std::atomic<bool>& cancel) {
    HttpOutcome outcome;
    if (!isWebAddress(transfer.url)) {
        outcome.error = "only http and https addresses are fetched: " + transfer.url;
        return outcome;
    }
    if (emscripten_is_main_browser_thread()) {
        outcome.error = "a transfer cannot wait on the page's main thread";
        return outcome;
    }
    if (cancel.load()) {
        outcome.error = "cancelled";
        return outcome;
    }
    auto pending = std::make_shared<Pending>();
    pending->transfer = transfer;
    int id = 0;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        id = g_nextId++;
        g_pending[id] = pending;
    }
    emscripten_async_run_in_main_runtime_thread(EM_FUNC_SIG_VI, startOnMainThread, id);

    std::unique_lock<std::mutex> lock(g_mutex);
    while (!pending->done) {
        if (cancel.load()) {
            g_pending.erase(id);
            lock.unlock();
            emscripten_async_run_in_main_runtime_thread(EM_FUNC_SIG_VI, abortOnMainThread, id);
            outcome.error = "cancelled";
            return outcome;
        }
        // The cancel flag has no way to wake this wait: it is looked at every few milliseconds.
        g_wake.wait_for(lock, std::chrono::milliseconds(10));
    }
    return std::move(pending->outcome);
}

std::unique_ptr<HttpTransport> createWebFetchTransport() {
    return std::make_unique<WebFetchTransport>();
}

}  // namespace engine

// The end of a transfer, from the page's JavaScript on the main thread: `body` (malloc'ed, `size`
// bytes) when the response came in whole, else `error` (malloc'ed text); both are taken over here.
extern "C" EMSCRIPTEN_KEEPALIVE void piano_web_fetch_finished(int id, int status, char* body, int size,
                                                              char* error) {
    using namespace engine;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        auto found = g_pending.find(id);
        if (found != g_pending.end()) {
            HttpOutcome& outcome = found->second->outcome;
            outcome.status = status;
            outcome.finished = error == nullptr;
            if (error)
                outcome.error = error;
            else if (body)
                outcome.body.assign(body, static_cast<std::size_t>(size));
            found->second->done = true;
            g_pending.erase(found);
        }
    }
    g_wake.notify_all();
    std::free(body);
    std::free(error);
}
