// HTTP client: queue order and main-thread delivery, the response fields, what counts as success,
// handlers of gone owners, time-outs and shutdown (on a scripted transport); then the libcurl
// transport against real servers on loopback, well-behaved and not.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "engine/backend/curl/curl_http_transport.h"
#include "engine/core/main_queue.h"
#include "engine/core/work_tracker.h"
#include "engine/services/net/http_client.h"
#include "loopback_server.h"

namespace {

using engine::HttpClient;
using engine::HttpOutcome;
using engine::HttpRequest;
using engine::HttpResponse;
using engine::HttpTransfer;
using testing_http::Connection;
using testing_http::LoopbackServer;

// Answers each transfer with the outcome scripted for its URL; with `hold` set, every transfer
// waits until released or cancelled.
class ScriptedTransport : public engine::HttpTransport {
public:
    // The client owns the transport and destroys it, so what a test reads afterwards lives here,
    // held by both sides. The tests read `seen` and `threads` without the mutex only once the
    // worker is done, after `waitIdle` or the client's destruction.
    struct Shared {
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<HttpTransfer> seen;
        std::vector<std::thread::id> threads;
        std::map<std::string, HttpOutcome> outcomes;
        bool hold = false;
        // Set only while the worker is inside `perform`, before it gives its answer. The shutdown
        // test waits for it to be sure that a transfer is really under way.
        bool inTransfer = false;
    };
    explicit ScriptedTransport(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

    // Runs on the client's worker. The transfer is recorded before the wait, so a held or
    // cancelled one still counts in `seen`. Cancel is tested before the script is consulted, so a
    // cancelled transfer gives no scripted answer. A URL without a script gets status 200 and a
    // body that names the URL.
    HttpOutcome perform(const HttpTransfer& transfer, const std::atomic<bool>& cancel) override {
        std::unique_lock<std::mutex> lock(shared_->mutex);
        shared_->seen.push_back(transfer);
        shared_->threads.push_back(std::this_thread::get_id());
        shared_->inTransfer = true;
        // The loop below waits with a limit because setting `cancel` need not notify `changed`;
        // both flags are looked at again about every 5 ms. While it waits the mutex is free, so a
        // test can clear `hold`.
        shared_->changed.notify_all();
        while (shared_->hold && !cancel) shared_->changed.wait_for(lock, std::chrono::milliseconds(5));
        shared_->inTransfer = false;
        if (cancel) return HttpOutcome{false, 0, "cancelled", ""};
        auto found = shared_->outcomes.find(transfer.url);
        if (found != shared_->outcomes.end()) return found->second;
        return HttpOutcome{true, 200, "", "body of " + transfer.url};
    }

private:
    std::shared_ptr<Shared> shared_;
};

// Builds a request with a fixed body and leaves its type unset, so the tests see the default type.
// The handler given here takes only the response; the wrapper drops the client argument.
std::shared_ptr<HttpRequest> request(const std::string& url, const std::string& tag = "",
                                     std::function<void(const HttpResponse&)> handler = {}) {
    auto r = HttpRequest::create();
    r->setUrl(url);
    r->setTag(tag);
    r->setData("HelloWorld");
    // An empty `std::function` throws when called, so without a handler none is installed, rather
    // than a wrapper around nothing.
    if (handler) r->setHandler([handler](HttpClient&, const HttpResponse& response) { handler(response); });
    return r;
}

// The order of the members matters: `shared` comes first because the constructor passes it to the
// client's transport, and `client` comes last so that it is destroyed first, while the queue and
// tracker it was given still exist.
class HttpClientQueue : public ::testing::Test {
protected:
    HttpClientQueue()
        : shared(std::make_shared<ScriptedTransport::Shared>()),
          client(std::make_unique<ScriptedTransport>(shared), mainQueue, work) {}

    // What a fixed-step frame does: wait for background work, then run what the main queue holds.
    void frame() {
        // The wait has to come first: pumped earlier, the queue could still be empty because the
        // worker has not finished.
        work.waitIdle();
        mainQueue.pump();
    }

    std::shared_ptr<ScriptedTransport::Shared> shared;
    engine::MainQueue mainQueue;
    engine::WorkTracker work;
    HttpClient client;
};

TEST_F(HttpClientQueue, CarriesRequestsOutInOrderAndDeliversOnTheMainThreadInOrder) {
    std::vector<std::string> handled;
    std::vector<std::thread::id> handledOn;
    shared->hold = true;  // the worker waits in the first transfer, so all three are still to do
    for (const char* name : {"a", "b", "c"}) {
        client.send(request(std::string("http://h/") + name, name, [&](const HttpResponse& response) {
            handled.push_back(response.request->tag());
            handledOn.push_back(std::this_thread::get_id());
        }));
    }
    // Counts the transfer under way together with those waiting: one held and two queued give 3,
    // and it is also 3 if the worker has not yet taken the first.
    EXPECT_EQ(client.outstanding(), 3);
    {
        std::lock_guard<std::mutex> lock(shared->mutex);
        shared->hold = false;
    }
    shared->changed.notify_all();
    work.waitIdle();  // every response is queued for the main thread now, none has run
    // Drops to 0 before any handler has run, so the count covers transfers, not responses that
    // wait for the main thread.
    EXPECT_EQ(client.outstanding(), 0);
    EXPECT_TRUE(handled.empty());
    mainQueue.pump();
    EXPECT_EQ(handled, (std::vector<std::string>{"a", "b", "c"}));
    for (auto id : handledOn) EXPECT_EQ(id, std::this_thread::get_id());
    ASSERT_EQ(shared->seen.size(), 3u);
    EXPECT_EQ(shared->seen[0].url, "http://h/a");
    EXPECT_EQ(shared->seen[2].url, "http://h/c");
    for (auto id : shared->threads) {
        EXPECT_NE(id, std::this_thread::get_id());
        EXPECT_EQ(id, shared->threads[0]);  // one worker
    }
}

TEST_F(HttpClientQueue, ResponseCarriesItsRequestStatusAndBody) {
    // Stays empty if the handler never runs, which a default response could not show. The
    // assertion below stops the test before it reads an empty value.
    std::optional<HttpResponse> got;
    auto sent = request("http://h/index", "getlist", [&](const HttpResponse& r) { got = r; });
    client.send(sent);
    frame();
    ASSERT_TRUE(got);
    // Compares pointers: the response refers to the very request that was sent, not to an equal
    // copy.
    EXPECT_EQ(got->request, sent);
    EXPECT_EQ(got->request->type(), engine::HttpRequestType::Get);
    EXPECT_EQ(got->request->tag(), "getlist");
    EXPECT_EQ(got->request->data(), "HelloWorld");
    EXPECT_EQ(got->statusCode, 200);
    EXPECT_TRUE(got->succeeded);
    EXPECT_EQ(got->errorText, "");
    EXPECT_EQ(got->body, "body of http://h/index");
}

TEST_F(HttpClientQueue, OnlyACompleteTransferWithA2xxStatusSucceeds) {
    // Each outcome reads finished, status, error, body. Success needs a finished transfer and a
    // status from 200 to 299. A finished 404 gets the text "HTTP status 404"; an unfinished
    // transfer keeps the transport's own text even with status 200, and gets "transfer failed" if
    // that text is empty.
    struct Case {
        HttpOutcome outcome;
        bool succeeded;
        std::string error;
    } cases[] = {
        {{true, 200, "", "x"}, true, ""},
        {{true, 204, "", ""}, true, ""},
        {{true, 299, "", ""}, true, ""},
        {{true, 199, "", ""}, false, "HTTP status 199"},
        {{true, 302, "", ""}, false, "HTTP status 302"},
        {{true, 404, "", "not here"}, false, "HTTP status 404"},
        {{true, 500, "", ""}, false, "HTTP status 500"},
        {{false, 200, "body larger than 5 bytes", ""}, false, "body larger than 5 bytes"},
        {{false, 0, "Connection refused", ""}, false, "Connection refused"},
        {{false, 0, "", ""}, false, "transfer failed"},
    };
    std::vector<HttpResponse> got;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // Each case has its own URL, since the script is looked up by URL. Responses arrive in the
        // order of sending, so `got[i]` belongs to `cases[i]`.
        std::string url = "http://h/" + std::to_string(i);
        shared->outcomes[url] = cases[i].outcome;
        client.send(request(url, "", [&](const HttpResponse& r) { got.push_back(r); }));
    }
    frame();
    ASSERT_EQ(got.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].succeeded, cases[i].succeeded);
        EXPECT_EQ(got[i].errorText, cases[i].error);
        EXPECT_EQ(got[i].statusCode, cases[i].outcome.status);
    }
    EXPECT_EQ(got[5].body, "not here");  // a failed answer keeps what the server said
}

TEST_F(HttpClientQueue, HandlerOfAGoneOwnerDoesNotRunOthersStillDo) {
    std::vector<std::string> handled;
    // Only the lifetime of an owner counts, so a plain `int` can stand for a screen.
    auto screen = std::make_shared<int>(1);
    auto first =
        request("http://h/1", "gone", [&](const HttpResponse& r) { handled.push_back(r.request->tag()); });
    // The request must not keep its owner alive; if it did, the reset below would not end the
    // screen and the handler would still run.
    first->setOwner(screen);
    auto second =
        request("http://h/2", "alive", [&](const HttpResponse& r) { handled.push_back(r.request->tag()); });
    auto kept = std::make_shared<int>(2);
    second->setOwner(kept);
    client.send(first);
    client.send(second);
    // A request that never had an owner must be told apart from one whose owner is gone: its
    // handler runs.
    client.send(request("http://h/3", "unowned",
                        [&](const HttpResponse& r) { handled.push_back(r.request->tag()); }));
    // All three responses are already queued when the screen goes, so the owner has to be checked
    // at delivery. A check at sending or at the end of the transfer would still find it alive.
    work.waitIdle();
    screen.reset();  // the screen is replaced before the next frame's pump
    mainQueue.pump();
    EXPECT_EQ(handled, (std::vector<std::string>{"alive", "unowned"}));
}

// No time-out is read late: the first transfer shows the defaults 10 and 60 although the setters
// may run before the worker reaches it.
TEST_F(HttpClientQueue, EachRequestTakesTheTimeOutsInForceWhenSentAndTheSafetyLimits) {
    client.send(request("http://h/1"));
    client.setConnectTimeout(3);
    client.setReadTimeout(4);
    client.send(request("http://h/2"));
    // The 0 leaves the read time-out at the 4 set before. The override also outranks later
    // setters, so the third request connects with 0.5 and not with the 10 set on the next line.
    client.overrideTimeouts(0.5, 0);  // the host's test option replaces only the connect time-out
    client.setConnectTimeout(10);
    client.send(request("http://h/3"));
    frame();
    ASSERT_EQ(shared->seen.size(), 3u);
    EXPECT_DOUBLE_EQ(shared->seen[0].connectTimeout, 10);
    EXPECT_DOUBLE_EQ(shared->seen[0].readTimeout, 60);
    EXPECT_DOUBLE_EQ(shared->seen[1].connectTimeout, 3);
    EXPECT_DOUBLE_EQ(shared->seen[1].readTimeout, 4);
    EXPECT_DOUBLE_EQ(shared->seen[2].connectTimeout, 0.5);
    EXPECT_DOUBLE_EQ(shared->seen[2].readTimeout, 4);
    for (const auto& t : shared->seen) {
        EXPECT_EQ(t.maxBody, 32u * 1024 * 1024);
        EXPECT_EQ(t.maxRedirects, 5);
    }
}

TEST(HttpClientShutdown, CancelsTheTransferUnderWayAndRunsNoHandler) {
    auto shared = std::make_shared<ScriptedTransport::Shared>();
    shared->hold = true;
    engine::MainQueue mainQueue;
    engine::WorkTracker work;
    int handled = 0;
    {
        // The inner block ends the client while the queue, the tracker and the counter live on, so
        // all three can be checked after its destructor.
        HttpClient client(std::make_unique<ScriptedTransport>(shared), mainQueue, work);
        for (int i = 0; i < 3; ++i)
            client.send(request("http://h/" + std::to_string(i), "", [&](auto&) { ++handled; }));
        // Without this wait the client could go before the worker took anything, and `seen` would
        // be empty instead of holding one transfer. The lock is declared after the client and so
        // is released before the client's destructor runs; the worker needs that mutex to wake and
        // notice the cancel.
        std::unique_lock<std::mutex> lock(shared->mutex);
        shared->changed.wait(lock, [&] { return shared->inTransfer; });
    }  // the destructor must not wait for the held transfer
    // Requests that were dropped unstarted must be taken off the tracker too, or a later
    // `waitIdle` would never return.
    EXPECT_EQ(work.pending(), 0);
    mainQueue.pump();
    EXPECT_EQ(handled, 0);
    EXPECT_EQ(shared->seen.size(), 1u);  // the queued two never started
}

// A client built with a null transport still accepts requests and calls their handlers with an
// error, so callers need no special path.
TEST(HttpClientWithoutTransport, EveryRequestFails) {
    engine::MainQueue mainQueue;
    engine::WorkTracker work;
    HttpClient client(nullptr, mainQueue, work);
    std::optional<HttpResponse> got;
    client.send(request("http://h/", "", [&](const HttpResponse& r) { got = r; }));
    work.waitIdle();
    mainQueue.pump();
    ASSERT_TRUE(got);
    EXPECT_FALSE(got->succeeded);
    EXPECT_EQ(got->errorText, "no HTTP transport");
}

// --- libcurl against real servers on 127.0.0.1 ----------------------------------------------

HttpOutcome fetch(const std::string& url, double connectTimeout = 2, double readTimeout = 1) {
    // Calls the transport directly, without client, queue or worker, so the raw outcome can be
    // checked. The short default time-outs bound the cases in which the server stalls.
    engine::CurlHttpTransport transport;
    HttpTransfer transfer;
    transfer.url = url;
    transfer.connectTimeout = connectTimeout;
    transfer.readTimeout = readTimeout;
    transfer.maxBody = HttpClient::kMaxBody;
    transfer.maxRedirects = HttpClient::kMaxRedirects;
    std::atomic<bool> cancel{false};
    return transport.perform(transfer, cancel);
}

// Serves the paths the cases below ask for.
void serve(Connection& c) {
    std::string path = c.path();
    if (path == "/ok") {
        c.respond(200, "OK", "hello");
    } else if (path == "/missing") {
        c.respond(404, "Not Found", "no such page");
    } else if (path == "/broken") {
        c.respond(500, "Internal Server Error", "");
    } else if (path == "/silent") {
        c.stall();  // accepts, reads the request, never answers
    } else if (path == "/half") {
        // Announces 100 bytes and sends 10, then keeps the connection open, so only the read
        // time-out can end the transfer.
        c.send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123456789");
        c.stall();
    } else if (path == "/huge-chunked") {
        // No length announced: only the running count of received bytes can stop it.
        c.send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
        std::string chunk(1 << 20, 'x');
        char size[32];
        // Chunk sizes are written in hexadecimal: 1048576 bytes give the line "100000". Forty such
        // chunks make 40 MiB, above the 32 MiB limit. A failed send means the client has hung up,
        // and the loop ends there.
        std::snprintf(size, sizeof size, "%zx\r\n", chunk.size());
        for (int i = 0; i < 40; ++i)
            if (!c.send(size + chunk + "\r\n")) return;
        c.send("0\r\n\r\n");
    } else if (path == "/huge-announced") {
        // 41943040 bytes are 40 MiB. No body byte follows, so the refusal has to come from the
        // header alone; waiting for data would end in a time-out with another error text.
        c.send("HTTP/1.1 200 OK\r\nContent-Length: 41943040\r\n\r\n");
        c.stall();
    } else if (path == "/to-file") {
        c.respond(302, "Found", "", "Location: file:///etc/passwd\r\n");
    } else if (path == "/to-ftp") {
        c.respond(302, "Found", "", "Location: ftp://127.0.0.1/x\r\n");
    } else if (path == "/loop") {
        c.respond(302, "Found", "", "Location: /loop\r\n");
    } else if (path.rfind("/hop/", 0) == 0) {
        // The number is how many redirects are left: /hop/2 leads to /hop/1, then to /hop/0, which
        // answers 200.
        int left = std::stoi(path.substr(5));
        if (left == 0) {
            c.respond(200, "OK", "arrived");
        } else {
            c.respond(301, "Moved", "", "Location: /hop/" + std::to_string(left - 1) + "\r\n");
        }
    } else {
        c.respond(400, "Bad Request", "");
    }
}

TEST(CurlTransportOnLoopback, AnswersAndFaults) {
    LoopbackServer server(serve);
    std::string down = "http://127.0.0.1:" + std::to_string(LoopbackServer::closedPort()) + "/ok";
    // `errorHas` is a part of the expected text, and an empty one matches anything. "onnect" and
    // "edirect" lack their first letter so that either case matches. An unfinished transfer keeps
    // the last status it received but no body: /half reports 200 and drops its 10 bytes. From
    // /hop/6 five redirects lead to /hop/1, whose 301 would be the sixth, so the status is 301.
    struct Case {
        const char* what;
        std::string url;
        bool finished;
        long status;
        std::string errorHas;
        std::string body;
    } cases[] = {
        {"a page", server.url("/ok"), true, 200, "", "hello"},
        {"server down", down, false, 0, "onnect", ""},
        {"404 keeps its body", server.url("/missing"), true, 404, "", "no such page"},
        {"500", server.url("/broken"), true, 500, "", ""},
        {"no answer at all", server.url("/silent"), false, 0, "", ""},
        {"body stops half way", server.url("/half"), false, 200, "", ""},
        {"chunked body over the cap", server.url("/huge-chunked"), false, 200, "body larger than", ""},
        {"announced body over the cap", server.url("/huge-announced"), false, 200, "body larger than", ""},
        {"redirect to a file URL", server.url("/to-file"), false, 302, "", ""},
        {"redirect to ftp", server.url("/to-ftp"), false, 302, "", ""},
        {"redirect loop", server.url("/loop"), false, 302, "edirect", ""},
        {"five redirects are followed", server.url("/hop/5"), true, 200, "", "arrived"},
        {"the sixth is not", server.url("/hop/6"), false, 301, "edirect", ""},
        {"a file URL itself", "file:///etc/passwd", false, 0, "", ""},
        {"not a URL", "", false, 0, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HttpOutcome got = fetch(c.url);
        EXPECT_EQ(got.finished, c.finished) << got.error;
        EXPECT_EQ(got.status, c.status);
        EXPECT_NE(got.error.find(c.errorHas), std::string::npos) << got.error;
        // Covers the failures whose text is not fixed above: some explanation must be there.
        if (!c.finished) {
            EXPECT_FALSE(got.error.empty());
        }
        EXPECT_EQ(got.body, c.body);
    }
}

TEST(CurlTransportOnLoopback, CancelEndsAStalledTransferSoon) {
    LoopbackServer server(serve);
    engine::CurlHttpTransport transport;
    HttpTransfer transfer;
    transfer.url = server.url("/silent");
    transfer.readTimeout = 3600;  // only the cancel can end it
    transfer.maxBody = HttpClient::kMaxBody;
    std::atomic<bool> cancel{false};
    HttpOutcome got;
    // `got` is written on this thread and read only after the join, so it needs no lock.
    std::thread worker([&] { got = transport.perform(transfer, cancel); });
    while (server.connections() == 0) std::this_thread::yield();
    // The loop above has seen the server count a connection, so the cancel meets a transfer
    // already begun, not one that could refuse at the start.
    cancel = true;
    worker.join();
    EXPECT_FALSE(got.finished);
    EXPECT_EQ(got.error, "cancelled");
}

TEST(CurlTransportOnLoopback, ClientRunsItsHandlersInOrderOverRealTransfers) {
    LoopbackServer server(serve);
    engine::MainQueue mainQueue;
    engine::WorkTracker work;
    HttpClient client(engine::createCurlHttpTransport(), mainQueue, work);
    // Keeps the silent path to about one second instead of the default 60.
    client.overrideTimeouts(2, 1);
    std::vector<std::string> results;
    // The path that has to time out goes first, so the quick answers behind it would overtake it
    // if order were not kept.
    for (const char* path : {"/silent", "/missing", "/ok", "/to-file"}) {
        client.send(request(server.url(path), path, [&](const HttpResponse& r) {
            // Eleven characters are just "HTTP status", which makes the /missing line exact. The
            // other two failures carry the transport's own wording, so only their beginnings are
            // compared.
            results.push_back(r.request->tag() +
                              (r.succeeded ? " ok " + r.body : " failed " + r.errorText.substr(0, 11)));
        }));
    }
    work.waitIdle();
    mainQueue.pump();
    ASSERT_EQ(results.size(), 4u);
    EXPECT_EQ(results[0].rfind("/silent failed", 0), 0u) << results[0];
    EXPECT_EQ(results[1], "/missing failed HTTP status");
    EXPECT_EQ(results[2], "/ok ok hello");
    EXPECT_EQ(results[3].rfind("/to-file failed", 0), 0u) << results[3];
}

}  // namespace
