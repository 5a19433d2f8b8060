// The HTTP client the game uses: requests are carried out one at a time, in the order they were
// sent, on one worker thread; each handler runs on the main thread (from the per-frame pump of
// the main queue) in that same order. Outstanding requests count as background work, so a
// fixed-step run waits for their responses and repeats byte for byte.
//
// Safety: only http and https (redirects too, at most kMaxRedirects); a body over kMaxBody fails
// the request and is not kept; the read time-out fails a transfer that receives nothing for that
// long; a status outside 200-299 is a failed request.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "engine/services/net/http_transport.h"

namespace engine {

class HttpClient;
class MainQueue;
class Node;
class WorkTracker;
struct HttpResponse;

// Runs on the main thread with the client and the response (never null-like: every request sent
// gets exactly one response, unless its owner is gone or the engine shuts down first).
using HttpHandler = std::function<void(HttpClient& client, const HttpResponse& response)>;

// One request: built on the main thread, then handed to HttpClient::send(), after which it is not
// changed any more (the response refers to it).
class HttpRequest {
public:
    static std::shared_ptr<HttpRequest> create() { return std::make_shared<HttpRequest>(); }

    void setUrl(std::string url) { url_ = std::move(url); }
    const std::string& url() const { return url_; }
    void setType(HttpRequestType type) { type_ = type; }
    HttpRequestType type() const { return type_; }
    // Data carried with the request: the body of a POST; a GET only hands it back in its response.
    void setData(std::string data) { data_ = std::move(data); }
    const std::string& data() const { return data_; }
    // A label of the caller's choosing, handed back in the response.
    void setTag(std::string tag) { tag_ = std::move(tag); }
    const std::string& tag() const { return tag_; }
    void setHandler(HttpHandler handler) { handler_ = std::move(handler); }
    const HttpHandler& handler() const { return handler_; }
    // When set, the handler runs only while `owner` is alive, so a response that arrives after what
    // the handler reaches into has gone is dropped unrun.
    void setOwner(std::weak_ptr<const void> owner);
    // The same for a screen (or any node of it): the handler runs only while the node is alive and
    // in the running scene. A response that comes after the screen was replaced, even in the frame
    // that replaced it, is dropped unrun.
    void setOwner(const std::shared_ptr<const Node>& screen);
    // Main thread.
    bool ownerGone() const;

private:
    std::string url_;
    HttpRequestType type_ = HttpRequestType::Get;
    std::string data_;
    std::string tag_;
    HttpHandler handler_;
    std::weak_ptr<const void> owner_;
    bool hasOwner_ = false;
    std::weak_ptr<const Node> screen_;
    bool hasScreen_ = false;
};

struct HttpResponse {
    std::shared_ptr<const HttpRequest> request;
    long statusCode = 0;     // the last HTTP status received; 0 when no answer came
    bool succeeded = false;  // transfer complete and status 200-299
    std::string errorText;   // why it failed, one line; empty on success
    std::string body;        // the body as received (empty when over the cap)
};

class HttpClient {
public:
    static constexpr std::size_t kMaxBody = 32u * 1024u * 1024u;  // bytes
    static constexpr int kMaxRedirects = 5;

    // `transport` may be null: every request then fails with "no HTTP transport". The worker
    // thread starts here.
    HttpClient(std::unique_ptr<HttpTransport> transport, MainQueue& mainQueue, WorkTracker& work);
    // Cancels the transfer under way, drops the queued ones unrun and joins the worker.
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Client-wide time-outs in seconds, taken by each request when it is sent. Defaults
    // kDefaultConnectTimeout and kDefaultReadTimeout (10 and 60). Main thread.
    void setConnectTimeout(double seconds);
    void setReadTimeout(double seconds);
    double connectTimeout() const { return connectTimeout_; }
    double readTimeout() const { return readTimeout_; }
    // Fixed time-outs that replace whatever the game sets (the host's test options); 0 keeps the
    // game's value for that one.
    void overrideTimeouts(double connectSeconds, double readSeconds);
    // The time-outs a request sent now would use.
    double effectiveConnectTimeout() const;
    double effectiveReadTimeout() const;

    // Queues `request` behind every request sent before it. Main thread. A null request is
    // ignored.
    void send(std::shared_ptr<HttpRequest> request);

    // Drops the queued requests whose owner is gone (a screen that was left) and cancels the one
    // under way if its owner is, so what a gone screen asked for does not hold up the next
    // screen's requests. Called after every screen switch. Main thread.
    void dropRequestsOfGoneOwners();

    // Requests sent whose response has not been handed to the main thread yet. Any thread.
    int outstanding() const;

private:
    struct State;
    std::shared_ptr<State> state_;
    double connectTimeout_ = kDefaultConnectTimeout;
    double readTimeout_ = kDefaultReadTimeout;
    double connectOverride_ = 0.0;
    double readOverride_ = 0.0;
};

}  // namespace engine
