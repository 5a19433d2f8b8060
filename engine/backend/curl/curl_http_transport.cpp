// libcurl transport. Each transfer gets a fresh easy handle, so no connection, cookie or setting
// carries over from one request to the next.
#include "engine/backend/curl/curl_http_transport.h"

#include <curl/curl.h>

#include <cmath>
#include <mutex>

namespace engine {

namespace {

// Carries out one HTTP request per perform() call, blocking the calling thread until curl is done.
// The Sink lives on perform()'s stack and is the state shared with curl's two callbacks: writeBody
// collects the body or sets overCap, progress reads the caller's cancel flag. Once curl returns,
// perform() reads the curl code together with overCap to choose between a finished outcome and an
// error text, and hands the body over only on success.
struct Sink {
    std::string body;
    std::size_t maxBody = 0;
    bool overCap = false;
    const std::atomic<bool>* cancel = nullptr;
};

// Returning a number other than the bytes offered makes curl stop. A body of exactly maxBody bytes
// still passes: with a cap of 10 and 8 bytes held, 2 more are kept, but 3 more make 11 and end the
// transfer.
size_t writeBody(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    size_t bytes = size * count;
    // Checked here, not from a length header alone: a chunked body announces no length.
    if (sink->body.size() + bytes > sink->maxBody) {
        sink->overCap = true;
        sink->body.clear();
        sink->body.shrink_to_fit();
        return 0;  // curl aborts the transfer with a write error
    }
    sink->body.append(data, bytes);
    return bytes;
}

// A non-zero return ends the transfer with CURLE_ABORTED_BY_CALLBACK. Curl also calls this while
// no data moves, though only about once a second, so a cancel can take that long to act.
int progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* sink = static_cast<Sink*>(user);
    return sink->cancel->load() ? 1 : 0;
}

// Rounds up so that a tiny positive time does not become 0, which curl reads as its default:
// 0.0004 s gives 1 ms. The negated test also sends NaN to 0, and the cap of 1e6 s gives 1e9 ms,
// which fits a 32-bit long.
long milliseconds(double seconds) {
    if (!(seconds > 0.0)) return 0;
    return static_cast<long>(std::ceil(std::fmin(seconds, 1e6) * 1000.0));
}

}  // namespace

CurlHttpTransport::CurlHttpTransport() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

HttpOutcome CurlHttpTransport::perform(const HttpTransfer& transfer, const std::atomic<bool>& cancel) {
    HttpOutcome outcome;
    CURL* curl = curl_easy_init();
    if (!curl) {
        outcome.error = "cannot start a transfer";
        return outcome;
    }
    Sink sink;
    sink.maxBody = transfer.maxBody;
    sink.cancel = &cancel;
    char errorBuffer[CURL_ERROR_SIZE] = {0};

    curl_easy_setopt(curl, CURLOPT_URL, transfer.url.c_str());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "pianogame");
#if LIBCURL_VERSION_NUM >= 0x075500
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
#else
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS, static_cast<long>(CURLPROTO_HTTP | CURLPROTO_HTTPS));
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS, static_cast<long>(CURLPROTO_HTTP | CURLPROTO_HTTPS));
#endif
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, transfer.maxRedirects > 0 ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, static_cast<long>(transfer.maxRedirects));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, milliseconds(transfer.connectTimeout));
    // Curl takes this window in whole seconds, so it is rounded up: 2.5 s is 2500 ms and becomes
    // 3. Zero stays 0 and sets no limit. No total time limit is set, so a slow but steady body may
    // run on until it ends, hits the cap or is cancelled.
    if (long readSeconds = (milliseconds(transfer.readTimeout) + 999) / 1000; readSeconds > 0) {
        // No byte at all for that long (curl averages the speed over this window).
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, readSeconds);
    }
    // Curl treats 0 here as no limit; writeBody still enforces a maxBody of 0.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(transfer.maxBody));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    // Without this curl never calls the progress function, and cancel would have no effect.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &sink);
    if (transfer.type == HttpRequestType::Post) {
        // The size must be set before COPYPOSTFIELDS, which copies at once: otherwise curl would
        // measure the data with strlen and cut it at the first zero byte.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(transfer.data.size()));
        curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, transfer.data.c_str());
    }

    CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    outcome.status = status;
    if (code == CURLE_OK) {
        // Finished means the exchange completed, whatever the status: a 404 lands here too.
        outcome.finished = true;
        outcome.body = std::move(sink.body);
    } else if (sink.overCap || code == CURLE_FILESIZE_EXCEEDED) {
        // Two ways lead here: curl refuses an announced length, or writeBody counts past the cap,
        // where the code alone is just a general write error.
        outcome.error = "body larger than " + std::to_string(transfer.maxBody) + " bytes";
    } else if (code == CURLE_ABORTED_BY_CALLBACK) {
        outcome.error = "cancelled";
    } else {
        outcome.error = errorBuffer[0] ? errorBuffer : curl_easy_strerror(code);
    }
    curl_easy_cleanup(curl);
    return outcome;
}

std::unique_ptr<HttpTransport> createCurlHttpTransport() {
    return std::make_unique<CurlHttpTransport>();
}

}  // namespace engine
