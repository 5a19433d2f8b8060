// The server loop on epoll: accepting, reading heads, sending answers and enforcing the deadlines,
// all on one thread, so a client that holds a connection holds a descriptor and a few bytes, never a
// worker the next client needs.
#include "host/score_server/http_server_loop.h"

#include <netdb.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <unordered_map>
#include <vector>

namespace scoreserver {

namespace {

using Clock = std::chrono::steady_clock;

// How often the deadlines are looked at; they are kept to within this.
constexpr auto kSweepEvery = std::chrono::milliseconds(50);
// How long accepting pauses when no descriptor can be had and no connection can be closed for one.
constexpr auto kAcceptPause = std::chrono::milliseconds(100);
constexpr std::size_t kFileChunk = 64 * 1024;

const char* reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 400:
            return "Bad Request";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 413:
            return "Content Too Large";
        case 431:
            return "Request Header Fields Too Large";
        case 503:
            return "Service Unavailable";
        default:
            return "Error";
    }
}

Clock::duration seconds(double s) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s));
}

// The connection cap, kept under the descriptor limit with room for the files being sent and the
// rest of the process.
int connectionCap(int wanted) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return wanted;
    long room = static_cast<long>(limit.rlim_cur) - 64;
    return static_cast<int>(std::max(8L, std::min<long>(wanted, room)));
}

}  // namespace

struct HttpServerLoop::State {
    struct Connection {
        std::string in;  // received bytes not yet taken as a request
        std::string out;
        std::size_t outSent = 0;
        int file = -1;
        std::uint64_t fileSize = 0, fileSent = 0;
        bool writing = false;
        bool closeAfter = false;
        bool inputEnded = false;  // the client has sent all it will (a half-close)
        int answered = 0;
        std::uint32_t events = 0;
        // Reading: since the server began waiting for the next head. Writing: the last byte taken.
        Clock::time_point since;
    };

    ServerLimits limits;
    Handler handler;
    int cap = 0;
    int listenFd = -1, epollFd = -1, stopFd = -1;
    int port = 0;
    std::thread thread;
    std::unordered_map<int, Connection> connections;
    Clock::time_point acceptPausedUntil{};
    bool acceptPaused = false;
    char scratch[kFileChunk];

    ~State() {
        for (int fd : {listenFd, epollFd, stopFd})
            if (fd >= 0) ::close(fd);
    }

    void watch(int fd, Connection& c, std::uint32_t events) {
        if (c.events == events) return;
        epoll_event ev{};
        ev.events = events;
        ev.data.fd = fd;
        ::epoll_ctl(epollFd, EPOLL_CTL_MOD, fd, &ev);
        c.events = events;
    }

    void drop(int fd) {
        auto it = connections.find(fd);
        if (it == connections.end()) return;
        if (it->second.file >= 0) ::close(it->second.file);
        ::epoll_ctl(epollFd, EPOLL_CTL_DEL, fd, nullptr);
        ::close(fd);
        connections.erase(it);
    }

    // Closes the connection that has waited longest for its client's request (idle or unfinished),
    // other than `keep`; false when every connection is busy answering.
    bool dropLongestWaiting(int keep) {
        int oldest = -1;
        Clock::time_point when = Clock::time_point::max();
        for (auto& [fd, c] : connections) {
            if (fd == keep || c.writing) continue;
            if (c.since < when) {
                when = c.since;
                oldest = fd;
            }
        }
        if (oldest < 0) return false;
        drop(oldest);
        return true;
    }

    void pauseAccepting() {
        epoll_event ev{};
        ev.data.fd = listenFd;
        ::epoll_ctl(epollFd, EPOLL_CTL_MOD, listenFd, &ev);
        acceptPaused = true;
        acceptPausedUntil = Clock::now() + kAcceptPause;
    }

    void acceptAll() {
        for (;;) {
            int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                if (errno == EINTR || errno == ECONNABORTED || errno == EPROTO) continue;
                if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                    if (dropLongestWaiting(-1)) continue;
                    pauseAccepting();
                }
                return;
            }
            Connection& c = connections[fd];
            c.since = Clock::now();
            c.events = EPOLLIN | EPOLLRDHUP;
            epoll_event ev{};
            ev.events = c.events;
            ev.data.fd = fd;
            ::epoll_ctl(epollFd, EPOLL_CTL_ADD, fd, &ev);
            if (static_cast<int>(connections.size()) > cap && !dropLongestWaiting(fd)) drop(fd);
        }
    }

    void answer(Connection& c, const HttpAnswer& a, bool headOnly, bool keepAlive) {
        keepAlive = keepAlive && !c.inputEnded;
        c.closeAfter = !keepAlive;
        std::uint64_t length = a.file >= 0 ? a.fileSize : a.body.size();
        c.out = "HTTP/1.1 " + std::to_string(a.status) + " " + reason(a.status) +
                "\r\nContent-Type: " + a.contentType + "\r\nContent-Length: " + std::to_string(length) +
                "\r\nAccept-Ranges: none\r\nConnection: " + (keepAlive ? "keep-alive" : "close") + "\r\n";
        if (a.status == 405) c.out += "Allow: GET, HEAD\r\n";
        c.out += "\r\n";
        if (!headOnly && a.file < 0) c.out += a.body;
        c.outSent = 0;
        if (a.file >= 0 && !headOnly) {
            c.file = a.file;
            c.fileSize = a.fileSize;
            c.fileSent = 0;
        } else if (a.file >= 0) {
            ::close(a.file);
        }
        c.writing = true;
        c.since = Clock::now();
    }

    void refuse(Connection& c, int status) {
        HttpAnswer a;
        a.status = status;
        a.body = std::string(reason(status)) + "\n";
        answer(c, a, false, false);
    }

    // Takes the next whole request out of the received bytes and starts its answer; false while
    // the head is still incomplete.
    bool takeRequest(Connection& c) {
        std::size_t length = requestHeadLength(c.in);
        if (length == 0 || length > limits.maxHeadBytes) {
            if (length == 0 && c.in.size() <= limits.maxHeadBytes) return false;
            refuse(c, 431);
            return true;
        }
        HttpRequest request;
        bool parsed = parseRequestHead(c.in.substr(0, length), request);
        c.in.erase(0, length);
        // A request with a body cannot be framed here: refused, and the connection closed after.
        if (!parsed || request.hasBody) {
            refuse(c, parsed ? 413 : 400);
            return true;
        }
        bool keepAlive = request.keepAlive && ++c.answered < limits.requestsPerConnection;
        if (request.method != "GET" && request.method != "HEAD") {
            HttpAnswer a;
            a.status = 405;
            a.body = "method not allowed\n";
            answer(c, a, false, keepAlive);
            return true;
        }
        answer(c, handler(request), request.method == "HEAD", keepAlive);
        return true;
    }

    enum class Sent { All, Blocked, Failed };

    Sent sendSome(Connection& c, int fd) {
        for (;;) {
            const char* data;
            std::size_t size;
            bool fromFile = c.outSent == c.out.size();
            if (!fromFile) {
                data = c.out.data() + c.outSent;
                size = c.out.size() - c.outSent;
            } else if (c.file >= 0 && c.fileSent < c.fileSize) {
                std::size_t chunk =
                    static_cast<std::size_t>(std::min<std::uint64_t>(kFileChunk, c.fileSize - c.fileSent));
                ssize_t got = ::pread(c.file, scratch, chunk, static_cast<off_t>(c.fileSent));
                if (got <= 0) return Sent::Failed;  // the file shrank under us: the length cannot be kept
                data = scratch;
                size = static_cast<std::size_t>(got);
            } else {
                return Sent::All;
            }
            ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
            if (n < 0) {
                if (errno == EINTR) continue;
                return errno == EAGAIN || errno == EWOULDBLOCK ? Sent::Blocked : Sent::Failed;
            }
            (fromFile ? c.fileSent : c.outSent) += static_cast<std::size_t>(n);
            c.since = Clock::now();
        }
    }

    // Sends what can be sent and takes the requests that have arrived, until the connection has to
    // wait for its client.
    void serve(int fd) {
        auto it = connections.find(fd);
        if (it == connections.end()) return;
        Connection& c = it->second;
        for (;;) {
            if (c.writing) {
                Sent sent = sendSome(c, fd);
                // Only writability while answering: a half-closed client would wake us for nothing.
                if (sent == Sent::Blocked) return watch(fd, c, EPOLLOUT);
                if (sent == Sent::Failed || c.closeAfter) return drop(fd);
                if (c.file >= 0) ::close(c.file);
                c.file = -1;
                c.out.clear();
                c.writing = false;
                c.since = Clock::now();
            }
            if (!takeRequest(c)) {
                if (c.inputEnded) return drop(fd);
                return watch(fd, c, EPOLLIN | EPOLLRDHUP);
            }
        }
    }

    void receive(int fd) {
        Connection& c = connections.at(fd);
        for (;;) {
            ssize_t n = ::recv(fd, scratch, sizeof scratch, 0);
            if (n > 0) {
                c.in.append(scratch, static_cast<std::size_t>(n));
                if (c.in.size() > limits.maxHeadBytes) break;  // refused whole below
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
            if (n < 0) return drop(fd);
            c.inputEnded = true;  // what has arrived is still answered
            break;
        }
        serve(fd);
    }

    void sweep() {
        Clock::time_point now = Clock::now();
        std::vector<int> late;
        for (auto& [fd, c] : connections) {
            double limit = c.writing      ? limits.sendStallSeconds
                           : c.in.empty() ? limits.idleSeconds
                                          : limits.headSeconds;
            if (now - c.since > seconds(limit)) late.push_back(fd);
        }
        for (int fd : late) drop(fd);
        if (acceptPaused && now >= acceptPausedUntil) {
            epoll_event ev{};
            ev.events = EPOLLIN;
            ev.data.fd = listenFd;
            ::epoll_ctl(epollFd, EPOLL_CTL_MOD, listenFd, &ev);
            acceptPaused = false;
        }
    }

    void run() {
        std::vector<epoll_event> events(256);
        Clock::time_point lastSweep = Clock::now();
        for (;;) {
            int n = ::epoll_wait(epollFd, events.data(), static_cast<int>(events.size()),
                                 static_cast<int>(std::chrono::milliseconds(kSweepEvery).count()));
            if (n < 0 && errno != EINTR) break;
            bool stopping = false;
            for (int i = 0; i < n; ++i) {
                int fd = events[i].data.fd;
                std::uint32_t what = events[i].events;
                if (fd == stopFd) {
                    stopping = true;
                } else if (fd == listenFd) {
                    acceptAll();
                } else if (connections.count(fd)) {
                    Connection& c = connections.at(fd);
                    if (what & EPOLLERR) {
                        drop(fd);
                    } else if (c.writing) {
                        serve(fd);  // a client that hung up shows as a failed send
                    } else if (what & (EPOLLIN | EPOLLRDHUP | EPOLLHUP)) {
                        receive(fd);
                    }
                }
            }
            if (stopping) break;
            if (Clock::now() - lastSweep >= kSweepEvery) {
                sweep();
                lastSweep = Clock::now();
            }
        }
        std::vector<int> open;
        for (auto& entry : connections) open.push_back(entry.first);
        for (int fd : open) drop(fd);
    }
};

HttpServerLoop::HttpServerLoop() = default;

HttpServerLoop::~HttpServerLoop() {
    stop();
}

bool HttpServerLoop::start(const std::string& host, int port, const ServerLimits& limits, Handler handler,
                           std::string& error) {
    stop();
    auto state = std::make_unique<State>();
    state->limits = limits;
    state->handler = std::move(handler);
    state->cap = connectionCap(limits.maxConnections);
    std::string where = host + ":" + std::to_string(port);

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    int rc =
        ::getaddrinfo(host.empty() ? nullptr : host.c_str(), std::to_string(port).c_str(), &hints, &found);
    if (rc != 0) {
        error = "cannot listen on " + where + ": " + ::gai_strerror(rc);
        return false;
    }
    std::string why = "no address";
    for (addrinfo* a = found; a && state->listenFd < 0; a = a->ai_next) {
        int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (::bind(fd, a->ai_addr, a->ai_addrlen) == 0 && ::listen(fd, SOMAXCONN) == 0) {
            state->listenFd = fd;
        } else {
            why = std::strerror(errno);
            ::close(fd);
        }
    }
    ::freeaddrinfo(found);
    if (state->listenFd < 0) {
        error = "cannot listen on " + where + ": " + why;
        return false;
    }
    sockaddr_storage bound{};
    socklen_t size = sizeof bound;
    ::getsockname(state->listenFd, reinterpret_cast<sockaddr*>(&bound), &size);
    state->port = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                                    : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);

    state->epollFd = ::epoll_create1(EPOLL_CLOEXEC);
    state->stopFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (state->epollFd < 0 || state->stopFd < 0) {
        error = std::string("cannot start the server: ") + std::strerror(errno);
        return false;
    }
    for (int fd : {state->listenFd, state->stopFd}) {
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.fd = fd;
        ::epoll_ctl(state->epollFd, EPOLL_CTL_ADD, fd, &ev);
    }
    // The handler may ask for port() on the server's thread: the state is in place before it starts.
    state_ = std::move(state);
    State* s = state_.get();
    s->thread = std::thread([s] { s->run(); });
    return true;
}

void HttpServerLoop::stop() {
    if (!state_) return;
    std::uint64_t one = 1;
    if (::write(state_->stopFd, &one, sizeof one) < 0) {
        // An eventfd write only fails when its counter is full, and then the loop is woken anyway.
    }
    if (state_->thread.joinable()) state_->thread.join();
    state_.reset();
}

int HttpServerLoop::port() const {
    return state_ ? state_->port : 0;
}

}  // namespace scoreserver
