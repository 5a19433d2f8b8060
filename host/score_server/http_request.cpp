// The request head reader: strict about the request line and header syntax, lenient about headers
// it does not act on.
#include "host/score_server/http_request.h"

#include <cctype>
#include <cstdlib>

namespace scoreserver {

namespace {

// Finds the end of a request head in the received bytes and reads that head into an HttpRequest. A
// caller first asks requestHeadLength whether the blank line has arrived, then passes exactly that
// many bytes to parseRequestHead. That checks the request line, decodes the path and walks the
// header lines, using the helpers here to compare names and list items without regard to case. Bad
// syntax gives false, while a body is only flagged and left to the caller.
std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string trimmed(const std::string& text) {
    std::size_t begin = text.find_first_not_of(" \t");
    // Text of blanks alone must leave here, since substr would throw if given npos as its start.
    if (begin == std::string::npos) return "";
    return text.substr(begin, text.find_last_not_of(" \t") + 1 - begin);
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "%2e" and friends become their bytes; a "%" without two hex digits is not a path.
bool percentDecoded(const std::string& text, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both digits must lie inside the text: "%4" at the end is refused, while "%41" just fits.
        if (i + 2 >= text.size()) return false;
        int high = hexValue(text[i + 1]), low = hexValue(text[i + 2]);
        if (high < 0 || low < 0) return false;
        // For "%2e" this is 2 * 16 + 14 = 46, a full stop. The output is not scanned again, so
        // "%2541" becomes "%41" and not "A".
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return true;
}

// `token` must be given in lower case, as only the list is lowered. Whole items are compared, so
// "closed" does not match "close".
bool hasToken(const std::string& list, const std::string& token) {
    std::size_t start = 0;
    std::string value = lower(list);
    while (start <= value.size()) {
        std::size_t end = value.find(',', start);
        if (end == std::string::npos) end = value.size();
        if (trimmed(value.substr(start, end - start)) == token) return true;
        // After the last item this is one past the size, which ends the loop.
        start = end + 1;
    }
    return false;
}

}  // namespace

std::size_t requestHeadLength(const std::string& bytes) {
    std::size_t end = bytes.find("\r\n\r\n");
    return end == std::string::npos ? 0 : end + 4;
}

bool parseRequestHead(const std::string& head, HttpRequest& request) {
    // Clears what an earlier request left behind. After a false return the fields may be partly
    // filled.
    request = HttpRequest{};
    std::size_t lineEnd = head.find("\r\n");
    if (lineEnd == std::string::npos) return false;
    std::string line = head.substr(0, lineEnd);
    std::size_t first = line.find(' ');
    // A missing first space is carried on as npos, so the single test below covers both spaces.
    // Exactly two are accepted.
    std::size_t second = first == std::string::npos ? first : line.find(' ', first + 1);
    if (first == 0 || second == std::string::npos || line.find(' ', second + 1) != std::string::npos)
        return false;
    request.method = line.substr(0, first);
    for (char c : request.method)
        if (!std::isupper(static_cast<unsigned char>(c))) return false;
    std::string target = line.substr(first + 1, second - first - 1);
    std::string version = line.substr(second + 1);
    if (version == "HTTP/1.1") {
        request.minorVersion = 1;
    } else if (version == "HTTP/1.0") {
        request.minorVersion = 0;
        request.keepAlive = false;
    } else {
        return false;
    }
    if (target.empty() || target[0] != '/') return false;
    for (char c : target)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) return false;
    // The query is cut off before decoding, so an escaped "%3f" stays part of the path.
    if (!percentDecoded(target.substr(0, target.find('?')), request.path)) return false;

    std::size_t start = lineEnd + 2;
    while (start < head.size()) {
        std::size_t end = head.find("\r\n", start);
        if (end == std::string::npos) return false;
        if (end == start) break;  // the blank line
        std::string field = head.substr(start, end - start);
        start = end + 2;
        std::size_t colon = field.find(':');
        if (colon == 0 || colon == std::string::npos) return false;
        std::string name = lower(field.substr(0, colon));
        // This refuses "Host : x" and also a continuation line, which begins with a blank.
        for (char c : name)
            if (c == ' ' || c == '\t') return false;
        std::string value = trimmed(field.substr(colon + 1));
        if (name == "host") {
            request.host = value;
        } else if (name == "connection") {
            if (hasToken(value, "close")) request.keepAlive = false;
            if (request.minorVersion == 0 && hasToken(value, "keep-alive")) request.keepAlive = true;
        } else if (name == "content-length") {
            // The digits are only inspected, never converted, so a length of any size cannot
            // overflow: "000" means no body, "10" means one.
            if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos) return false;
            if (value.find_first_not_of('0') != std::string::npos) request.hasBody = true;
        } else if (name == "transfer-encoding") {
            request.hasBody = true;
        }
    }
    return true;
}

}  // namespace scoreserver
