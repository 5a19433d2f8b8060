// A small HTTP server on 127.0.0.1 for client tests, built on plain sockets so that it can also
// misbehave: stall, send half a body, stream more than asked. Each connection runs the test's
// handler on a thread of its own with the request head already read.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_http {

class Connection {
public:
    Connection(int fd, int stopFd) : fd_(fd), stopFd_(stopFd) {}

    // The request line and headers, up to the blank line.
    const std::string& head() const { return head_; }
    // The path of the request line ("/a/b?c").
    std::string path() const {
        auto first = head_.find(' ');
        auto second = head_.find(' ', first + 1);
        if (first == std::string::npos || second == std::string::npos) return "";
        return head_.substr(first + 1, second - first - 1);
    }
    // Sends all of `bytes`; false once the peer has gone.
    bool send(const std::string& bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0) return false;
            done += static_cast<std::size_t>(n);
        }
        return true;
    }
    // A whole response with a length header.
    bool respond(int status, const std::string& reason, const std::string& body,
                 const std::string& extraHeaders = "") {
        return send("HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nContent-Length: " +
                    std::to_string(body.size()) + "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body);
    }
    // Sends nothing more until the client hangs up or the server stops.
    void stall() {
        pollfd fds[2] = {{fd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
        char buffer[512];
        for (;;) {
            if (::poll(fds, 2, -1) < 0) return;
            if (fds[1].revents) return;
            if (fds[0].revents) {
                if (::recv(fd_, buffer, sizeof buffer, 0) <= 0) return;
            }
        }
    }

    bool readHead() {
        char buffer[1024];
        while (head_.find("\r\n\r\n") == std::string::npos) {
            pollfd fds[2] = {{fd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0 || fds[1].revents) return false;
            ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            if (n <= 0) return false;
            head_.append(buffer, static_cast<std::size_t>(n));
        }
        head_.resize(head_.find("\r\n\r\n"));
        return true;
    }

private:
    int fd_;
    int stopFd_;
    std::string head_;
};

class LoopbackServer {
public:
    using Handler = std::function<void(Connection& connection)>;

    explicit LoopbackServer(Handler handler) : handler_(std::move(handler)) {
        listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int yes = 1;
        ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listenFd_, 16);
        socklen_t length = sizeof address;
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        if (::pipe(stopPipe_) != 0) stopPipe_[0] = stopPipe_[1] = -1;
        acceptor_ = std::thread([this] { acceptLoop(); });
    }
    ~LoopbackServer() {
        char byte = 1;
        if (::write(stopPipe_[1], &byte, 1) < 0) {
        }
        acceptor_.join();
        for (auto& t : workers_) t.join();
        ::close(listenFd_);
        ::close(stopPipe_[0]);
        ::close(stopPipe_[1]);
    }

    int port() const { return port_; }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    int connections() const { return connections_.load(); }

    // A port on which nothing listens (bound, then closed again).
    static int closedPort() {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        ::close(fd);
        return ntohs(address.sin_port);
    }

private:
    void acceptLoop() {
        for (;;) {
            pollfd fds[2] = {{listenFd_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0 || fds[1].revents) return;
            int fd = ::accept(listenFd_, nullptr, nullptr);
            if (fd < 0) continue;
            ++connections_;
            std::lock_guard<std::mutex> lock(mutex_);
            workers_.emplace_back([this, fd] {
                Connection connection(fd, stopPipe_[0]);
                if (connection.readHead()) handler_(connection);
                ::shutdown(fd, SHUT_RDWR);
                ::close(fd);
            });
        }
    }

    Handler handler_;
    int listenFd_ = -1;
    int stopPipe_[2] = {-1, -1};
    int port_ = 0;
    std::atomic<int> connections_{0};
    std::mutex mutex_;
    std::vector<std::thread> workers_;
    std::thread acceptor_;
};

}  // namespace testing_http
