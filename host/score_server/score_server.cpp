// The score server's answers: the index made per request, files served only from under the root.
#include "host/score_server/score_server.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <filesystem>

#include "engine/services/store/files.h"
#include "host/score_server/score_site.h"

namespace scoreserver {

namespace fs = std::filesystem;

namespace {

// Answers requests from a manifest read once at start: the index path gets JSON built on the spot,
// and another path is either resolved to a regular file under the root, handed over as an open
// descriptor, or refused. start() fills a State completely before the HTTP loop runs, because the
// loop's handler calls State::answer() through a raw pointer to it. That State must therefore
// outlive the running loop, and stop() keeps this order. A changed site.json shows only after
// another start().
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

// Checks spelling only, with no lookup, and returns the text unchanged. A comma, slash or blank is
// refused, which matters because the index joins its page URLs with ",".
std::string validHostHeader(const std::string& host) {
    if (host.empty() || host.size() > 255) return "";
    std::size_t i = 0;
    if (host[0] == '[') {  // an IPv6 literal
        // For "[::1]:8080" `close` is 4 and `i` becomes 5, the colon before the port. A `close` of
        // 1 is the empty "[]".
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
    // Whatever follows the host must be ":" and one to five digits: "pi:8080" passes with four,
    // while "pi:" and "[::1]x" are refused.
    if (i < host.size()) {
        if (host[i] != ':' || i + 1 == host.size() || host.size() - i - 1 > 5) return "";
        for (std::size_t k = i + 1; k < host.size(); ++k)
            if (!std::isdigit(static_cast<unsigned char>(host[k]))) return "";
    }
    return host;
}

struct ScoreServer::State {
    HttpServerLoop http;
    fs::path root;
    SiteManifest manifest;
    std::string host;

    // Runs on the loop's thread without a lock: root, manifest and host are set before the loop
    // starts and not changed while it runs.
    HttpAnswer answer(const HttpRequest& request) {
        HttpAnswer a;
        if (request.path == kIndexPath) {
            // Point the pages at the address the client used to reach us, when it named one we can
            // trust to be a plain address; else at our own.
            std::string named = validHostHeader(request.host);
            a.body = indexJson(manifest, named.empty() ? ownBase() : "http://" + named);
            a.contentType = "application/json; charset=utf-8";
            return a;
        }
        // "/" leaves an empty path, which isSafeRelativePath() refuses, so it ends as a 404.
        std::string relative = request.path.size() > 1 ? request.path.substr(1) : "";
        std::error_code ec;
        fs::path file;
        bool inside = false;
        if (isSafeRelativePath(relative)) {
            // Resolve links too: a link inside the root that leads out of it is not followed.
            file = fs::weakly_canonical(root / relative, ec);
            auto rel = file.lexically_relative(root);
            // Compares whole path components, not text: with root "/srv/site", the file
            // "/srv/site2/a" gives "../site2/a" and is refused, though the strings share a prefix.
            inside = !ec && !rel.empty() && *rel.begin() != ".." && fs::is_regular_file(file, ec);
        }
        int fd = inside ? ::open(file.c_str(), O_RDONLY | O_CLOEXEC) : -1;
        struct stat info {};
        // The path can change between the check and the open, so type and size are taken from the
        // descriptor itself.
        if (fd >= 0 && (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))) {
            ::close(fd);
            fd = -1;
        }
        if (fd < 0) {
            // Out of descriptors is a busy server, not a missing file.
            a.status = inside && (errno == EMFILE || errno == ENFILE) ? 503 : 404;
            a.body = a.status == 503 ? "busy\n" : "not found\n";
            return a;
        }
        // From here the HTTP loop owns the descriptor and closes it.
        a.file = fd;
        a.fileSize = static_cast<std::uint64_t>(info.st_size);
        a.contentType = contentType(file);
        return a;
    }

    std::string ownBase() const {
        std::string shown = host == "0.0.0.0" || host.empty() ? "127.0.0.1" : host;
        // An IPv6 address needs brackets, or its colons would run into the port: "::1" becomes
        // "[::1]".
        if (shown.find(':') != std::string::npos) shown = "[" + shown + "]";
        return "http://" + shown + ":" + std::to_string(http.port());
    }
};

ScoreServer::ScoreServer() = default;

ScoreServer::~ScoreServer() {
    stop();
}

bool ScoreServer::start(const std::string& host, int port, const std::string& root, std::string& error,
                        const ServerLimits& limits) {
    // A running server is stopped first, so a failed start leaves none running.
    stop();
    auto state = std::make_unique<State>();
    std::error_code ec;
    // answer() compares resolved paths with this root, so the root must have its own links
    // resolved too.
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

    // Moving the unique_ptr below leaves the State at the same address, so the handler's pointer
    // stays valid.
    State* s = state.get();
    s->host = host;
    if (!s->http.start(
            host, port, limits, [s](const HttpRequest& request) { return s->answer(request); }, error))
        return false;
    state_ = std::move(state);
    return true;
}

void ScoreServer::stop() {
    if (!state_) return;
    // `http` is State's first member and so is destroyed last; without this call the handler could
    // still read members already gone.
    state_->http.stop();
    state_.reset();
}

int ScoreServer::port() const {
    return state_ ? state_->http.port() : 0;
}

std::string ScoreServer::baseUrl() const {
    return state_ ? state_->ownBase() : "";
}

}  // namespace scoreserver
