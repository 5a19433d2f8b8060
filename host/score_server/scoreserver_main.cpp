// `scoreserver`: serves a score site to phones and other computers (the game starts the same
// server inside itself when it is given no --score-server).
//   scoreserver [--host ADDRESS] [--port N] [--root DIR]
#include <pthread.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/services/store/files.h"
#include "host/score_server/score_server.h"
#include "host/score_server/score_site.h"

namespace {

// The site installed beside the program (PREFIX/share/pianogame/scores), else the source tree's.
std::string defaultRoot() {
    return engine::Files::installedFolder(PIANO_SCORES_FROM_PROGRAM, PIANO_SCORES_DIR);
}

int usage(const char* problem) {
    if (problem) std::fprintf(stderr, "scoreserver: %s\n", problem);
    std::fprintf(problem ? stderr : stdout,
                 "usage: scoreserver [--host ADDRESS] [--port N] [--root DIR]\n"
                 "  --host ADDRESS  address to listen on (default 127.0.0.1; 0.0.0.0 for every interface)\n"
                 "  --port N        port (default 8080; 0 picks a free one)\n"
                 "  --root DIR      the score site, with its site.json (default: %s)\n",
                 defaultRoot().c_str());
    return problem ? 2 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string host = "127.0.0.1", root = defaultRoot();
    int port = 8080;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help") return usage(nullptr);
        if (arg != "--host" && arg != "--port" && arg != "--root")
            return usage(("unknown option '" + arg + "'").c_str());
        if (i + 1 >= argc) return usage(("option '" + arg + "' needs a value").c_str());
        std::string value = argv[++i];
        if (arg == "--host") {
            host = value;
        } else if (arg == "--root") {
            root = value;
        } else {
            char* end = nullptr;
            long n = std::strtol(value.c_str(), &end, 10);
            if (value.empty() || *end || n < 0 || n > 65535)
                return usage(("option '--port' needs a port number, not '" + value + "'").c_str());
            port = static_cast<int>(n);
        }
    }
    // SIGINT and SIGTERM are taken by sigwait below, on this thread only: blocked before the
    // server's threads start, so they inherit the block.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    // Room for the server's whole connection cap: the usual soft limit of 1024 descriptors is raised
    // towards the hard one.
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < 4096) {
        files.rlim_cur = files.rlim_max == RLIM_INFINITY ? 4096 : std::min<rlim_t>(4096, files.rlim_max);
        setrlimit(RLIMIT_NOFILE, &files);
    }
    scoreserver::ScoreServer server;
    std::string error;
    if (!server.start(host, port, root, error)) {
        std::fprintf(stderr, "scoreserver: %s\n", error.c_str());
        return 1;
    }
    std::printf("scoreserver: serving %s at %s (index %s%s)\n", root.c_str(), server.baseUrl().c_str(),
                server.baseUrl().c_str(), scoreserver::kIndexPath);
    std::fflush(stdout);
    int received = 0;
    sigwait(&stopSignals, &received);
    server.stop();
    return 0;
}
