// Page URLs, request counts and page file names of the score library.
#include "game/notation/page_files.h"

#include <cctype>

#include "game/app/text_helpers.h"

// The result is in page order: SelectPuzi takes entry k - 1 for page k and passes the size on as
// urlCount. The text "a,b" stays one URL when zhang is 1 and becomes "a" and "b" when zhang is 2.
std::vector<std::string> pageUrlsOf(const Goods& goods) {
    if (goods.zhang == 1) return {goods.url};
    return split2(goods.url, ",");
}

int pageRequestCount(int zhang, std::size_t urlCount, std::string* why) {
    auto refuse = [why](const char* reason) {
        if (why) *why = reason;
        return 0;
    };
    if (zhang <= 0) return refuse("the score has no pages");
    int requests = zhang == 1 ? 1 : zhang == 2 ? 2 : 3;
    // The URLs are measured against the requests, not against zhang: 5 pages with 3 URLs pass, 2
    // pages with 1 URL are refused. The caller relies on this when it indexes the URL list.
    if (urlCount < std::size_t(requests)) return refuse("the score lists fewer page URLs than pages");
    return requests;
}

std::string pageFileName(const std::string& url) {
    std::string base = quwenben2(url, "/", ".jpg");
    if (base.size() > kMaxPageBaseName) base.resize(kMaxPageBaseName);
    for (char& c : base) {
        // Unsigned, because the bytes of UTF-8 titles may be negative as plain char and would then
        // count as control bytes.
        unsigned char b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7f || c == '\\' || c == '/') c = '_';
    }
    return base + ".png";
}

namespace {

// A colon counts only after a letter and an unbroken run of scheme characters, so "pages/a:b.jpg"
// stops at the "/" and is relative.
bool hasScheme(const std::string& url) {
    if (url.empty() || !std::isalpha(static_cast<unsigned char>(url[0]))) return false;
    for (char c : url) {
        if (c == ':') return true;
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
    }
    return false;
}

// An absolute path without its "." and ".." segments (a ".." at the root stays at the root).
std::string withoutDotSegments(const std::string& path) {
    std::vector<std::string> kept;
    std::size_t start = 1;
    bool folder = false;  // whether the result ends in "/"
    // Equality is let in on purpose: after a final "/" one empty segment is still read and kept,
    // which gives "/a/" its closing slash back.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        std::string segment = path.substr(start, end - start);
        folder = end < path.size() || segment == "." || segment == "..";
        if (segment == "..") {
            if (!kept.empty()) kept.pop_back();
        } else if (segment != ".") {
            kept.push_back(segment);
        }
        start = end + 1;
    }
    std::string out;
    for (const std::string& segment : kept) out += "/" + segment;
    // "/a/b/.." keeps just "a" and needs the slash added to give "/a/"; "/a//." ends in an empty
    // segment that has already written it.
    if (folder && (kept.empty() || !kept.back().empty())) out += "/";
    return out.empty() ? "/" : out;
}

}  // namespace

std::string pageRequestUrl(const std::string& indexUrl, const std::string& url) {
    std::size_t schemeEnd = indexUrl.find("://");
    if (url.empty() || hasScheme(url) || schemeEnd == std::string::npos) return url;
    std::string scheme = indexUrl.substr(0, schemeEnd);
    if (url.rfind("//", 0) == 0) return scheme + ":" + url;
    std::size_t pathStart = indexUrl.find_first_of("/?#", schemeEnd + 3);
    std::string origin = indexUrl.substr(0, pathStart);
    std::string indexPath = pathStart == std::string::npos ? "" : indexUrl.substr(pathStart);
    // The query goes first, so that a "/" inside it is not taken for the end of the folder.
    indexPath = indexPath.substr(0, indexPath.find_first_of("?#"));
    // The reference's path is merged with the index's folder; its query is kept as it is.
    std::size_t queryStart = url.find_first_of("?#");
    std::string path = url.substr(0, queryStart);
    std::string query = queryStart == std::string::npos ? "" : url.substr(queryStart);
    if (path.empty() || path[0] != '/') {
        std::size_t slash = indexPath.rfind('/');
        // With the index at "/site/data/jianpu.json", "../pages/a.jpg" becomes
        // "/site/data/../pages/a.jpg" here and "/site/pages/a.jpg" once the dot segments are gone.
        path = (slash == std::string::npos ? "/" : indexPath.substr(0, slash + 1)) + path;
    }
    return origin + withoutDotSegments(path) + query;
}
