// The page address's query, read into the game's settings for the page (see page_options.h).
#include "host/web/page_options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace host {

namespace {

// The same bounds as the desktop's --fixed-dt: a step that long mixes a second of sound at once,
// one that short never lets the clock get anywhere.
constexpr double kMinFixedDt = 1e-4;
constexpr double kMaxFixedDt = 1.0;

bool readStep(const std::string& text, double& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    if (errno != 0 || end != text.c_str() + text.size() || !std::isfinite(value) || value < kMinFixedDt ||
        value > kMaxFixedDt)
        return false;
    out = value;
    return true;
}

}  // namespace

PageOptions readPageOptions(const std::string& query) {
    PageOptions options;
    std::size_t at = !query.empty() && query[0] == '?' ? 1 : 0;
    while (at <= query.size()) {
        std::size_t end = query.find('&', at);
        if (end == std::string::npos) end = query.size();
        const std::string item = query.substr(at, end - at);
        at = end + 1;
        const std::size_t equals = item.find('=');
        const std::string name = item.substr(0, equals);
        const std::string value = equals == std::string::npos ? std::string() : item.substr(equals + 1);
        if (name == "audio-log") {
            options.audioLog = true;
        } else if (name == "fixed-dt") {
            if (!readStep(value, options.fixedDt))
                options.problems.push_back("fixed-dt needs seconds from 0.0001 up to 1, not '" + value +
                                           "': the page runs on the browser's clock");
        }
    }
    return options;
}

}  // namespace host
