// The score server and its site: the index made from site.json (read back by the game's own index
// reader), page URLs that point at the server, files only from under the root, and the Host
// header only when it is a plain address; and the connection limits that keep idle, slow and
// hostile clients from starving it.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "game/notation/score_index.h"
#include "host/score_server/http_request.h"
#include "host/score_server/score_server.h"
#include "host/score_server/score_site.h"

namespace {

namespace fs = std::filesystem;
using scoreserver::SiteManifest;

// Creates the missing parent directories first, because an ofstream does not. The stream is a
// temporary, so it is flushed and closed when the statement ends and the server can read the whole
// file straight after the call. An existing file is replaced.
void writeFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A connection to 127.0.0.1:`port`, or -1.
int connectTo(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Port and address both go in network byte order.
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // On success the caller owns the descriptor and must close it; on failure it is closed here,
    // so -1 leaves nothing to clean up.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Sends `bytes` and reads until the server closes the connection.
std::string roundTrip(int port, const std::string& bytes) {
    // The read ends when the server hangs up, so the bytes sent must lead to that: a "Connection:
    // close" header, as in get(), or more requests than the server takes on one connection.
    // Otherwise recv blocks until some server deadline passes.
    int fd = connectTo(port);
    // No connection gives an empty reply, which get() reports as status 0.
    if (fd < 0) return "";
    ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    std::string reply;
    char buffer[4096];
    // Signed, because recv returns 0 for an orderly close and -1 for an error. Either one ends the
    // loop, and what arrived before it is kept.
    ssize_t n;
    while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) reply.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    return reply;
}

// One raw request; returns the status line's code and the body.
std::pair<int, std::string> get(int port, const std::string& target, const std::string& host,
                                const std::string& extraHeaders = "") {
    // The blank line follows extraHeaders directly, so each header passed in has to end with its
    // own "\r\n".
    std::string reply = roundTrip(port, "GET " + target + " HTTP/1.1\r\nHost: " + host +
                                            "\r\nConnection: close\r\n" + extraHeaders + "\r\n");
    // "HTTP/1.1 " is 9 characters long, so the code starts at offset 9: "HTTP/1.1 200 OK" gives
    // 200, as atoi stops at the blank. A reply too short to hold three digits there gives 0.
    int status = reply.size() > 12 ? std::atoi(reply.c_str() + 9) : 0;
    // The first blank line ends the headers; its four characters are skipped and the rest is
    // returned as it came.
    auto split = reply.find("\r\n\r\n");
    return {status, split == std::string::npos ? "" : reply.substr(split + 4)};
}

TEST(ScoreSite, IndexReadsBackThroughTheGamesReaderWithAbsoluteUrls) {
    SiteManifest manifest;
    // The index joins a score's page URLs with "," into one string, so the third score puts a ","
    // and a blank in a file name to check that both are escaped.
    manifest.scores = {{"小星星", {"pages/xiaoxingxing_1.jpg", "pages/xiaoxingxing_2.jpg"}},
                       {"送别", {"pages/songbie_1.jpg"}},
                       {"odd", {"pages/a,b c.jpg"}}};
    std::string text = scoreserver::indexJson(manifest, "http://10.1.2.3:8080");
    Json::Value root;
    ASSERT_TRUE(parseScoreIndex(text, root));
    auto records = scoreRecordsOf(scoreArrayOf(root));
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0]->geming, "小星星");
    EXPECT_EQ(records[0]->zhang, 2);
    EXPECT_EQ(records[0]->url,
              "http://10.1.2.3:8080/pages/xiaoxingxing_1.jpg,http://10.1.2.3:8080/pages/xiaoxingxing_2.jpg");
    EXPECT_EQ(records[1]->zhang, 1);
    // A "," or a blank in a file name cannot split the list or break the URL.
    EXPECT_EQ(records[2]->url, "http://10.1.2.3:8080/pages/a%2Cb%20c.jpg");

    // Without a base, relative to the index ("korvel/image1.php"), for any static host.
    ASSERT_TRUE(parseScoreIndex(scoreserver::indexJson(manifest, ""), root));
    records = scoreRecordsOf(scoreArrayOf(root));
    ASSERT_EQ(records.size(), 3u);
    // The index lies one directory below the root, so "../" climbs from korvel/ back to where
    // pages/ is.
    EXPECT_EQ(records[0]->url, "../pages/xiaoxingxing_1.jpg,../pages/xiaoxingxing_2.jpg");
    EXPECT_EQ(records[2]->url, "../pages/a%2Cb%20c.jpg");

    SiteManifest back;
    std::string error;
    ASSERT_TRUE(scoreserver::parseManifest(scoreserver::manifestJson(manifest), back, error)) << error;
    ASSERT_EQ(back.scores.size(), 3u);
    EXPECT_EQ(back.scores[0].pages, manifest.scores[0].pages);
}

TEST(ScoreSite, ManifestsThatLeaveTheRootOrBreakTheFormatAreRefused) {
    // In order: no text, a wrong top-level type, scores that is no list, a title that is no
    // string, a path that climbs, an absolute path, a backslash, an empty path segment, and a page
    // that is no string.
    const char* cases[] = {
        "",
        "[]",
        "{\"scores\": 3}",
        "{\"scores\": [{\"title\": 1, \"pages\": []}]}",
        "{\"scores\": [{\"title\": \"x\", \"pages\": [\"../secret.jpg\"]}]}",
        "{\"scores\": [{\"title\": \"x\", \"pages\": [\"/etc/passwd\"]}]}",
        "{\"scores\": [{\"title\": \"x\", \"pages\": [\"pages\\\\a.jpg\"]}]}",
        "{\"scores\": [{\"title\": \"x\", \"pages\": [\"pages//a.jpg\"]}]}",
        "{\"scores\": [{\"title\": \"x\", \"pages\": [7]}]}",
    };
    for (const char* text : cases) {
        // Fresh for each case, so a message left by an earlier one cannot pass for this one's.
        SiteManifest manifest;
        std::string error;
        EXPECT_FALSE(scoreserver::parseManifest(text, manifest, error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

TEST(ScoreSite, OnlyPlainHostHeadersAreTrusted) {
    struct Case {
        const char* header;
        // The header unchanged, or "" when it is refused. "host:123456" is refused, for instance:
        // no port number goes above 65535.
        const char* kept;
    } cases[] = {
        {"192.168.1.20:8080", "192.168.1.20:8080"},
        {"scores.local", "scores.local"},
        {"[::1]:9000", "[::1]:9000"},
        {"", ""},
        {"evil\"},{\"x", ""},
        {"a b", ""},
        {"host:port", ""},
        {"host:123456", ""},
        {":80", ""},
        {"host/path", ""},
        {"[::1", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(scoreserver::validHostHeader(c.header), c.kept) << c.header;
}

// Builds a small site on disk and serves it on the loopback address for each test. One file lies
// beside the root and a link inside the root leads to it, so the tests can tell whether anything
// from outside gets served.
class ScoreServerTest : public ::testing::Test {
protected:
    ScoreServerTest() {
        // The process id keeps test processes that run at the same time apart. Tests within one
        // process share the path, hence the removal before anything is written.
        dir = fs::temp_directory_path() / ("pianogame-site-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        root = dir / "site";
        writeFile(root / "pages/a_1.jpg", "JPEG page one");
        writeFile(root / "pages/a_2.jpg", "JPEG page two");
        writeFile(root / "site.json",
                  scoreserver::manifestJson({{{"两只老虎", {"pages/a_1.jpg", "pages/a_2.jpg"}}}}));
        writeFile(dir / "secret.txt", "outside the root");
        // The link's own path lies under the root while its target does not, so looking at the
        // text of the requested path is not enough to refuse it.
        fs::create_symlink(dir / "secret.txt", root / "pages/link.jpg");
        std::string error;
        // Port 0 lets the system pick a free port, which the tests then read from server.port().
        // The files are written first because start() refuses a site that is missing.
        started = server.start("127.0.0.1", 0, root.string(), error);
        // A constructor cannot use ASSERT_TRUE, which returns from the function, so the result is
        // kept in `started` and each test asserts it first.
        EXPECT_TRUE(started) << error;
    }
    ~ScoreServerTest() override {
        // Stops serving before the files it serves are deleted.
        server.stop();
        fs::remove_all(dir);
    }

    fs::path dir, root;
    scoreserver::ScoreServer server;
    bool started = false;
};

TEST_F(ScoreServerTest, AnswersTheIndexWithUrlsThatPointAtItselfAndServesThePages) {
    ASSERT_TRUE(started);
    std::string self = "127.0.0.1:" + std::to_string(server.port());
    EXPECT_EQ(server.baseUrl(), "http://" + self);
    struct Case {
        // Points into `self` for the first case, so that string must outlive the table and stay
        // unchanged.
        const char* host;
        std::string base;
    } cases[] = {{self.c_str(), "http://" + self},
                 {"192.168.1.20:8080", "http://192.168.1.20:8080"},  // another device's view of us
                 {"bad\"host", "http://" + self}};
    for (const auto& c : cases) {
        // The connection goes to the loopback address in each case; just the Host header differs.
        // A refused header makes the URLs fall back to the server's own address.
        auto [status, body] = get(server.port(), "/korvel/image1.php", c.host);
        EXPECT_EQ(status, 200);
        Json::Value index;
        ASSERT_TRUE(parseScoreIndex(body, index)) << body;
        auto records = scoreRecordsOf(scoreArrayOf(index));
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0]->geming, "两只老虎");
        EXPECT_EQ(records[0]->zhang, 2);
        EXPECT_EQ(records[0]->url, c.base + "/pages/a_1.jpg," + c.base + "/pages/a_2.jpg") << c.host;
    }
    EXPECT_EQ(get(server.port(), "/pages/a_2.jpg", self), std::make_pair(200, std::string("JPEG page two")));
}

TEST_F(ScoreServerTest, ServesNothingOutsideItsRoot) {
    ASSERT_TRUE(started);
    std::string self = "127.0.0.1:" + std::to_string(server.port());
    // "%2e%2e" decodes to "..", so the path has to be judged after decoding. The list also holds
    // the link, two directories, a missing file and a doubled slash.
    for (const char* target : {"/../secret.txt", "/pages/../../secret.txt", "/%2e%2e/secret.txt",
                               "/pages/%2E%2E/%2E%2E/secret.txt", "/pages/link.jpg", "/pages", "/",
                               "/pages/missing.jpg", "//etc/passwd"}) {
        auto [status, body] = get(server.port(), target, self);
        EXPECT_NE(status, 200) << target;
        EXPECT_EQ(body.find("outside the root"), std::string::npos) << target;
        // "root:" is how /etc/passwd usually begins, the file that the last target names.
        EXPECT_EQ(body.find("root:"), std::string::npos) << target;
    }
}

TEST_F(ScoreServerTest, AnswersARequestForManyRangesWithTheWholeFileAtMost) {
    ASSERT_TRUE(started);
    std::string page(64 * 1024, 'p');
    writeFile(root / "pages/big.jpg", page);
    // 2701 ranges, each covering the whole file. Answered one by one they would come to 2701 *
    // 65536 bytes, about 177 MB, for a request of some 8 KB.
    std::string ranges = "Range: bytes=0-";
    for (int i = 0; i < 2700; ++i) ranges += ",0-";
    std::string reply =
        roundTrip(server.port(),
                  "GET /pages/big.jpg HTTP/1.1\r\nHost: x\r\nConnection: close\r\n" + ranges + "\r\n\r\n");
    // The extra 1024 bytes leave room for the status line and headers.
    ASSERT_LE(reply.size(), page.size() + 1024);
    auto split = reply.find("\r\n\r\n");
    ASSERT_NE(split, std::string::npos);
    // Compared inside EXPECT_TRUE, so a failure does not print two 64 KiB strings.
    EXPECT_TRUE(reply.substr(split + 4) == page);
}

// A server with short deadlines and a small cap, so that the limits show within a test.
class ScoreServerLimitsTest : public ScoreServerTest {
protected:
    ScoreServerLimitsTest() {
        // The base constructor has already started the server with its default limits, so it is
        // stopped and started again with these. The port may change, so tests must ask for it
        // afterwards.
        server.stop();
        scoreserver::ServerLimits limits;
        limits.maxConnections = 16;
        limits.idleSeconds = 0.3;
        limits.headSeconds = 0.6;
        limits.requestsPerConnection = 3;
        std::string error;
        started = server.start("127.0.0.1", 0, root.string(), error, limits);
        EXPECT_TRUE(started) << error;
    }

    // Whether the server closes `fd` within `seconds` while `drip` is sent to it a byte at a time.
    static bool closedWhileDripping(int fd, const std::string& drip, double seconds) {
        // Each step waits at most 50 ms, so there are 20 steps to a second: 5.0 seconds allow 100
        // steps. Steps are shorter when the server sends something.
        for (int step = 0; step < seconds * 20; ++step) {
            // Wraps round to the start of `drip` when it runs out. MSG_NOSIGNAL matters here: a
            // send to a connection the server has already closed would otherwise raise SIGPIPE and
            // end the test process.
            if (!drip.empty()) ::send(fd, &drip[step % drip.size()], 1, MSG_NOSIGNAL);
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 50) > 0) {
                char byte;
                // Readable can mean data or a close. 0 is an orderly close and a negative result a
                // reset; a byte of data is dropped and the wait goes on.
                if (::recv(fd, &byte, 1, MSG_DONTWAIT) <= 0) return true;
            }
        }
        return false;
    }
};

TEST_F(ScoreServerLimitsTest, ClosesConnectionsThatSendNothingOrDripTheirHead) {
    ASSERT_TRUE(started);
    // The dripped text holds no blank line, even when repeated, so the head never completes. A
    // byte about every 50 ms stays well inside the 0.3 s idle limit, which leaves the 0.6 s head
    // limit to end it after roughly 12 bytes.
    struct Case {
        const char* what;
        std::string drip;
    } cases[] = {
        {"idle", ""},
        {"dripping its head", "GET /korvel/image1.php HTTP/1.1\r\nX-A: aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"}};
    for (const auto& c : cases) {
        int fd = connectTo(server.port());
        ASSERT_GE(fd, 0);
        // Well past the deadline, well before the test's own time-out.
        EXPECT_TRUE(closedWhileDripping(fd, c.drip, 5.0)) << c.what;
        ::close(fd);
    }
}

TEST_F(ScoreServerLimitsTest, ClosesTheLongestWaitingConnectionForANewClientAtTheCap) {
    ASSERT_TRUE(started);
    std::vector<int> idle;
    // As many connections as maxConnections allows, opened in order, so idle[0] has waited longest
    // when get() brings the seventeenth.
    for (int i = 0; i < 16; ++i) idle.push_back(connectTo(server.port()));
    EXPECT_EQ(get(server.port(), "/pages/a_1.jpg", "x"), std::make_pair(200, std::string("JPEG page one")));
    pollfd first{idle[0], POLLIN, 0};
    EXPECT_EQ(::poll(&first, 1, 2000), 1);
    char byte;
    EXPECT_EQ(::recv(idle[0], &byte, 1, MSG_DONTWAIT), 0);  // closed, with nothing sent
    for (int fd : idle) ::close(fd);
}

TEST_F(ScoreServerLimitsTest, AnswersPipelinedRequestsUpToTheKeepAliveCap) {
    ASSERT_TRUE(started);
    // Has no Connection header, so HTTP/1.1 keeps the connection open by default. It is the limit
    // of three requests that makes the server close and lets roundTrip return.
    std::string one = "GET /pages/a_2.jpg HTTP/1.1\r\nHost: x\r\n\r\n";
    std::string reply = roundTrip(server.port(), one + one + one + one + one);
    // Counts status lines; the page's text does not contain one. Five requests go out and three
    // answers are due.
    std::size_t answers = 0;
    for (std::size_t at = reply.find("HTTP/1.1 200"); at != std::string::npos;
         at = reply.find("HTTP/1.1 200", at + 1))
        ++answers;
    EXPECT_EQ(answers, 3u);
    EXPECT_NE(reply.find("Connection: close"), std::string::npos);
}

TEST(HttpRequestHead, ReadsTheRequestLineAndTheHeadersItActsOn) {
    struct Case {
        const char* head;
        bool ok;
        const char* path;
        // HTTP/1.1 keeps the connection unless told to close, HTTP/1.0 closes unless told to keep
        // it, and "Close" counts in either case. A Content-Length of 0 means no body.
        bool keepAlive, hasBody;
    } cases[] = {
        {"GET /pages/a%20b.jpg?x=1 HTTP/1.1\r\nHost: h:1\r\n\r\n", true, "/pages/a b.jpg", true, false},
        {"GET / HTTP/1.1\r\nConnection: Close\r\n\r\n", true, "/", false, false},
        {"GET / HTTP/1.0\r\n\r\n", true, "/", false, false},
        {"GET / HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", true, "/", true, false},
        {"GET / HTTP/1.1\r\nContent-Length: 0\r\n\r\n", true, "/", true, false},
        {"GET / HTTP/1.1\r\nContent-Length: 12\r\n\r\n", true, "/", true, true},
        {"GET / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", true, "/", true, true},
        {"GET /%2 HTTP/1.1\r\n\r\n", false, "", true, false},
        {"GET /%zz HTTP/1.1\r\n\r\n", false, "", true, false},
        {"GET x HTTP/1.1\r\n\r\n", false, "", true, false},
        {"GET / HTTP/2.0\r\n\r\n", false, "", true, false},
        {"GET  / HTTP/1.1\r\n\r\n", false, "", true, false},
        {"get / HTTP/1.1\r\n\r\n", false, "", true, false},
        {"GET / HTTP/1.1\r\nNo colon\r\n\r\n", false, "", true, false},
        {"GET / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", false, "", true, false},
    };
    for (const auto& c : cases) {
        std::string head = c.head;
        // The length includes the closing blank line, and 0 means the head is not complete yet, as
        // with its last character cut off. This holds for the malformed heads too: finding the end
        // does not judge the content.
        EXPECT_EQ(scoreserver::requestHeadLength(head), head.size()) << c.head;
        EXPECT_EQ(scoreserver::requestHeadLength(head.substr(0, head.size() - 1)), 0u) << c.head;
        scoreserver::HttpRequest request;
        ASSERT_EQ(scoreserver::parseRequestHead(head, request), c.ok) << c.head;
        // After a refusal the request's fields are not checked, so the path and flags in those
        // rows are fillers.
        if (!c.ok) continue;
        EXPECT_EQ(request.path, c.path) << c.head;
        EXPECT_EQ(request.keepAlive, c.keepAlive) << c.head;
        EXPECT_EQ(request.hasBody, c.hasBody) << c.head;
    }
}

TEST(ScoreServerStart, RefusesAMissingSite) {
    scoreserver::ScoreServer server;
    std::string error;
    EXPECT_FALSE(server.start("127.0.0.1", 0, "/nonexistent/site", error));
    EXPECT_NE(error.find("not found"), std::string::npos) << error;
}

}  // namespace
