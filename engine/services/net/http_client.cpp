// HTTP client: a queue, one worker that carries the transfers out in order, and delivery of each
// response to the main thread through the main queue.
#include "engine/services/net/http_client.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "engine/core/main_queue.h"
#include "engine/core/node.h"
#include "engine/core/work_tracker.h"

namespace engine {

void HttpRequest::setOwner(std::weak_ptr<const void> owner) {
    owner_ = std::move(owner);
    hasOwner_ = true;
}

void HttpRequest::setOwner(const std::shared_ptr<const Node>& screen) {
    screen_ = screen;
    hasScreen_ = true;
}

// The two kinds of owner are checked independently, and either one being gone is enough. A request
// with no owner set is never gone. A screen node that is still alive counts as gone once it has no
// scene or its scene is not active.
bool HttpRequest::ownerGone() const {
    if (hasOwner_ && owner_.expired()) return true;
    if (!hasScreen_) return false;
    auto screen = screen_.lock();
    if (!screen) return true;
    Scene* scene = screen->scene();
    return !scene || !scene->isActive();
}

// Shared between the client, its worker and the deliveries waiting in the main queue, which hold
// it only weakly. The mutex guards queue, current, outstanding and stopping.
struct HttpClient::State {
    struct Job {
        std::shared_ptr<const HttpRequest> request;
        HttpTransfer transfer;
    };

    State(std::unique_ptr<HttpTransport> t, MainQueue& q, WorkTracker& w)
        : transport(std::move(t)), mainQueue(q), work(w) {}

    void run(const std::weak_ptr<State>& self);
    HttpResponse carryOut(const Job& job);

    std::unique_ptr<HttpTransport> transport;
    MainQueue& mainQueue;
    WorkTracker& work;
    HttpClient* client = nullptr;  // main thread only; the client outlives every delivery it makes

    mutable std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> queue;
    std::shared_ptr<const HttpRequest> current;  // the request being carried out
    // Jobs in the queue plus the one being carried out.
    int outstanding = 0;
    bool stopping = false;
    std::atomic<bool> cancel{false};
    std::thread worker;
};

// Runs on the worker without the mutex, so send() does not wait for a transfer. A finished
// transfer with status 404 still fails, with "HTTP status 404", but keeps its status and body for
// the handler.
HttpResponse HttpClient::State::carryOut(const Job& job) {
    HttpResponse response;
    response.request = job.request;
    HttpOutcome outcome;
    if (transport) {
        outcome = transport->perform(job.transfer, cancel);
    } else {
        outcome.error = "no HTTP transport";
    }
    response.statusCode = outcome.status;
    response.body = std::move(outcome.body);
    if (!outcome.finished) {
        response.errorText = outcome.error.empty() ? "transfer failed" : outcome.error;
    } else if (outcome.status < 200 || outcome.status > 299) {
        response.errorText = "HTTP status " + std::to_string(outcome.status);
    } else {
        response.succeeded = true;
    }
    return response;
}

void HttpClient::State::run(const std::weak_ptr<State>& self) {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mutex);
            wake.wait(lock, [this] { return stopping || !queue.empty(); });
            // Checked before the queue is touched, because the destructor empties the queue and
            // front() would then be invalid.
            if (stopping) return;
            job = std::move(queue.front());
            queue.pop_front();
            current = job.request;
            // Cleared under the same lock that sets current, so a cancel meant for the previous
            // request cannot stop this one. The destructor sets stopping and cancel together under
            // this lock, so its cancel is not cleared here.
            cancel = false;
        }
        auto response = std::make_shared<HttpResponse>(carryOut(job));
        {
            std::lock_guard<std::mutex> lock(mutex);
            current.reset();
            if (!stopping) {
                mainQueue.post([self, response] {
                    auto state = self.lock();
                    if (!state || !state->client) return;
                    const auto& request = *response->request;
                    // Asked at delivery, on the main thread, since the owner may have gone while
                    // the response waited in the queue.
                    if (request.ownerGone() || !request.handler()) return;
                    request.handler()(*state->client, *response);
                });
            }
            --outstanding;
        }
        // Only once the response is queued for the main thread, so a fixed-step frame that waited
        // for idle work finds it in the pump.
        work.end();
    }
}

HttpClient::HttpClient(std::unique_ptr<HttpTransport> transport, MainQueue& mainQueue, WorkTracker& work)
    : state_(std::make_shared<State>(std::move(transport), mainQueue, work)) {
    state_->client = this;
    State* raw = state_.get();
    std::weak_ptr<State> weak = state_;
    // The thread takes a raw pointer because the destructor joins it before letting go of the
    // state. The weak one is only for the deliveries it posts.
    raw->worker = std::thread([raw, weak] { raw->run(weak); });
}

HttpClient::~HttpClient() {
    std::deque<State::Job> dropped;
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->stopping = true;
        state_->cancel = true;
        dropped.swap(state_->queue);
        state_->outstanding -= static_cast<int>(dropped.size());
    }
    // Each dropped job still owes the end() matching its begin() in send(). The job under way is
    // ended by the worker itself.
    for (std::size_t i = 0; i < dropped.size(); ++i) state_->work.end();
    state_->wake.notify_all();
    if (state_->worker.joinable()) state_->worker.join();
    state_->client = nullptr;
}

void HttpClient::setConnectTimeout(double seconds) {
    connectTimeout_ = seconds;
}

void HttpClient::setReadTimeout(double seconds) {
    readTimeout_ = seconds;
}

void HttpClient::overrideTimeouts(double connectSeconds, double readSeconds) {
    // Zero or less turns an override off: with (5, 0) connecting gets 5 seconds and reading keeps
    // readTimeout_.
    connectOverride_ = connectSeconds > 0.0 ? connectSeconds : 0.0;
    readOverride_ = readSeconds > 0.0 ? readSeconds : 0.0;
}

double HttpClient::effectiveConnectTimeout() const {
    return connectOverride_ > 0.0 ? connectOverride_ : connectTimeout_;
}

double HttpClient::effectiveReadTimeout() const {
    return readOverride_ > 0.0 ? readOverride_ : readTimeout_;
}

void HttpClient::send(std::shared_ptr<HttpRequest> request) {
    if (!request) return;
    State::Job job;
    job.transfer.url = request->url();
    job.transfer.type = request->type();
    job.transfer.data = request->data();
    job.transfer.connectTimeout = effectiveConnectTimeout();
    job.transfer.readTimeout = effectiveReadTimeout();
    job.transfer.maxBody = kMaxBody;
    job.transfer.maxRedirects = kMaxRedirects;
    job.request = std::move(request);
    // Must come before the job is queued, or the worker could call end() for it first.
    state_->work.begin();
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        ++state_->outstanding;
        state_->queue.push_back(std::move(job));
    }
    state_->wake.notify_one();
}

void HttpClient::dropRequestsOfGoneOwners() {
    std::deque<State::Job> dropped;
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        std::deque<State::Job> kept;
        // Splitting in queue order keeps the remaining requests in the order they were sent.
        for (auto& job : state_->queue) (job.request->ownerGone() ? dropped : kept).push_back(std::move(job));
        state_->queue.swap(kept);
        // With one job under way and three queued, dropping two takes the count from 4 to 2. A
        // cancelled transfer is still counted until the worker finishes it.
        state_->outstanding -= static_cast<int>(dropped.size());
        // The transfer under way ends soon; its response is dropped unrun like any late one.
        if (state_->current && state_->current->ownerGone()) state_->cancel = true;
    }
    for (std::size_t i = 0; i < dropped.size(); ++i) state_->work.end();
}

int HttpClient::outstanding() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->outstanding;
}

}  // namespace engine
