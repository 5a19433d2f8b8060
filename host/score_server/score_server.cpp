// Score server on cpp-httplib: the index made per request, files served only from under the root.
#include "host/score_server/score_server.h"

#include <httplib.h>

#include <atomic>
#include <cctype>
#include <filesystem>
#include <thread>

#include "engine/services/store/files.h"
#include "host/score_server/score_site.h"

namespace scoreserver {

namespace fs = std::filesystem;

namespace {

std::string contentType(const fs::path& file) {
    std::string ext = file.extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
    if (ext == ".png") return "image/png";
    if (ext == ".json") return "application/json; charset=utf-8";
    if (ext == ".html") return "text/html; charset=utf-8";
    if (ext == ".txt") return "text/plain; charset=utf-8";
    return "application/octet-stream";
}

}  // namespace

std::string validHostHeader(const std::string& host) {
    if (host.empty() || host.size() > 255) return "";
    std::size_t i = 0;
    if (host[0] == '[') {  // an IPv6 literal
        std::size_t close = host.find(']');
        if (close == std::string::npos || close < 2) return "";
        for (std::size_t k = 1; k < close; ++k) {
            char c = host[k];
            if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') return "";
        }
        i = close + 1;
    } else {
        while (i < host.size() && host[i] != ':') {
            char c = host[i];
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.') return "";
            ++i;
        }
        if (i == 0) return "";
    }
    if (i < host.size()) {
        if (host[i] != ':' || i + 1 == host.size() || host.size() - i - 1 > 5) return "";
        for (std::size_t k = i + 1; k < host.size(); ++k)
            if (!std::isdigit(static_cast<unsigned char>(host[k]))) return "";
    }
    return host;
}

struct ScoreServer::State {
    httplib::Server http;
    std::thread thread;
    std::atomic<bool> listenReturned{false};
    fs::path root;
    SiteManifest manifest;
    std::string host;
    int port = 0;

    void answerIndex(const httplib::Request& request, httplib::Response& response) {
        // Point the pages at the address the client used to reach us, when it named one we can
        // trust to be a plain address; else at our own.
        std::string named = validHostHeader(request.get_header_value("Host"));
        std::string base = named.empty() ? ownBase() : "http://" + named;
        response.set_content(indexJson(manifest, base), "application/json; charset=utf-8");
    }

    void answerFile(const httplib::Request& request, httplib::Response& response) {
        std::string relative = request.path.size() > 1 ? request.path.substr(1) : "";
        std::error_code ec;
        fs::path file;
        bool inside = false;
        if (isSafeRelativePath(relative)) {
            // Resolve links too: a link inside the root that leads out of it is not followed.
            file = fs::weakly_canonical(root / relative, ec);
            auto rel = file.lexically_relative(root);
            inside = !ec && !rel.empty() && *rel.begin() != ".." && fs::is_regular_file(file, ec);
        }
        std::string bytes;
        if (!inside || !engine::readWholeFile(file.string(), bytes)) {
            response.status = 404;
            response.set_content("not found\n", "text/plain; charset=utf-8");
            return;
        }
        response.set_content(bytes, contentType(file));
    }

    std::string ownBase() const {
        std::string shown = host == "0.0.0.0" || host.empty() ? "127.0.0.1" : host;
        if (shown.find(':') != std::string::npos) shown = "[" + shown + "]";
        return "http://" + shown + ":" + std::to_string(port);
    }
};

ScoreServer::ScoreServer() = default;

ScoreServer::~ScoreServer() {
    stop();
}

bool ScoreServer::start(const std::string& host, int port, const std::string& root, std::string& error) {
    stop();
    auto state = std::make_unique<State>();
    std::error_code ec;
    state->root = fs::canonical(root, ec);
    if (ec || !fs::is_directory(state->root, ec)) {
        error = "score site folder '" + root + "' not found";
        return false;
    }
    std::string text;
    if (!engine::readWholeFile((state->root / kManifestFile).string(), text)) {
        error = std::string("no ") + kManifestFile + " in '" + root + "'";
        return false;
    }
    if (!parseManifest(text, state->manifest, error)) return false;
    if (port < 0 || port > 65535) {
        error = "port " + std::to_string(port) + " is not a port number";
        return false;
    }

    State* s = state.get();
    s->http.Get(kIndexPath, [s](const httplib::Request& q, httplib::Response& r) { s->answerIndex(q, r); });
    s->http.Get(R"(/.*)", [s](const httplib::Request& q, httplib::Response& r) { s->answerFile(q, r); });
    s->host = host;
    if (port == 0) {
        s->port = s->http.bind_to_any_port(host);
        if (s->port < 0) s->port = 0;
    } else if (s->http.bind_to_port(host, port)) {
        s->port = port;
    }
    if (s->port == 0) {
        error = "cannot listen on " + host + ":" + std::to_string(port);
        return false;
    }
    s->thread = std::thread([s] {
        s->http.listen_after_bind();
        s->listenReturned = true;
    });
    // stop() only reaches a server that has started listening.
    while (!s->http.is_running() && !s->listenReturned) std::this_thread::yield();
    if (s->listenReturned) {
        s->thread.join();
        error = "cannot listen on " + host + ":" + std::to_string(s->port);
        return false;
    }
    state_ = std::move(state);
    return true;
}

void ScoreServer::stop() {
    if (!state_) return;
    state_->http.stop();
    if (state_->thread.joinable()) state_->thread.join();
    state_.reset();
}

int ScoreServer::port() const {
    return state_ ? state_->port : 0;
}

std::string ScoreServer::baseUrl() const {
    return state_ ? state_->ownBase() : "";
}

}  // namespace scoreserver
