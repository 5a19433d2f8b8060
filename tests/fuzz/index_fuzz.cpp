// libFuzzer target: any bytes as the score index ("jianpu.json") give a defined list of records
// (no crash, no hang, no uncaught jsoncpp exception), and every record's page rules hold: the
// request count fits the URLs, each page file name stays directly in the writable folder, and each
// page's request address is its full URL or one resolved against the index's.
#include <cstddef>
#include <cstdint>
#include <string>

#include "game/notation/page_files.h"
#include "game/notation/score_index.h"

namespace {
void check(bool ok) {
    if (!ok) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Json::Value root;
    bool parsed = parseScoreIndex(text, root);
    check(parsed || root.isNull());
    Json::Value scores = scoreArrayOf(root);
    check(scores.isNull() || scores.isArray());
    int expectedKey = 0;
    for (const auto& [key, goods] : scoreRecordsOf(scores)) {
        check(key == expectedKey++ && goods);
        std::vector<std::string> urls = pageUrlsOf(*goods);
        int requests = pageRequestCount(goods->zhang, urls.size());
        check(requests >= 0 && requests <= 3 && std::size_t(requests) <= urls.size());
        for (int k = 0; k < requests; ++k) {
            std::string name = pageFileName(urls[std::size_t(k)]);
            check(name.size() >= 4 && name.size() <= kMaxPageBaseName + 4);
            check(name.find('/') == std::string::npos && name.find('\0') == std::string::npos);
            // A full address stands; any other resolves to an address under the index's scheme.
            const std::string& url = urls[std::size_t(k)];
            std::string request = pageRequestUrl("http://h:8/korvel/image1.php", url);
            check(request == url || request.rfind("http://", 0) == 0);
        }
    }
    check(std::size_t(expectedKey) == (scores.isArray() ? scores.size() : 0u));
    return 0;
}
