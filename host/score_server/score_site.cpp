// site.json and the score index, written and read with jsoncpp (every exception caught).
#include "host/score_server/score_site.h"

#include <json/json.h>

#include <memory>
#include <sstream>

namespace scoreserver {

namespace {

std::string writeJson(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = " ";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, value) + "\n";
}

// Page paths go into URLs joined by ",": everything but unreserved characters and "/" is
// percent-encoded, so a "," or a blank in a file name cannot split or break a URL.
std::string urlPath(const std::string& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // Works on bytes, so a UTF-8 character becomes several escapes. They must be unsigned to index
    // `hex` within range: 0xE5 gives 14 and 5, hence "%E5".
    for (unsigned char c : path) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

}  // namespace

bool isSafeRelativePath(const std::string& path) {
    if (path.empty() || path.front() == '/') return false;
    // A NUL would end the path early once it is passed on as a C string, naming a different file
    // from the one checked.
    if (path.find('\\') != std::string::npos || path.find('\0') != std::string::npos) return false;
    std::size_t start = 0;
    // `<=` gives a trailing slash its own empty segment: for "a/" the second round starts at 2,
    // the size, and refuses it. "a/b" ends with `start` at 4, past its size of 3.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        std::string segment = path.substr(start, end - start);
        if (segment.empty() || segment == "." || segment == "..") return false;
        start = end + 1;
    }
    return true;
}

// Old scores are dropped first, and a failure can leave those read before the bad entry, so use
// `manifest` only after true.
bool parseManifest(const std::string& text, SiteManifest& manifest, std::string& error) {
    manifest.scores.clear();
    Json::Value root;
    try {
        Json::CharReaderBuilder builder;
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        std::string errors;
        if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors)) {
            error = "site.json is not JSON: " + errors.substr(0, errors.find('\n'));
            return false;
        }
        // jsoncpp throws when a non-object is indexed by name, hence the isObject() test first. A
        // missing "scores" reads as null and fails the list test below.
        const Json::Value& scores = root.isObject() ? root["scores"] : Json::Value::nullSingleton();
        if (!scores.isArray()) {
            error = "site.json has no \"scores\" list";
            return false;
        }
        for (const Json::Value& entry : scores) {
            if (!entry.isObject() || !entry["title"].isString() || !entry["pages"].isArray()) {
                error = "a score in site.json needs a \"title\" and a \"pages\" list";
                return false;
            }
            SiteScore score;
            score.title = entry["title"].asString();
            for (const Json::Value& page : entry["pages"]) {
                // One bad page refuses the whole manifest instead of being skipped. isString()
                // comes first because asString() would also convert a number.
                if (!page.isString() || !isSafeRelativePath(page.asString())) {
                    error = "score \"" + score.title + "\" names a page outside the site";
                    return false;
                }
                score.pages.push_back(page.asString());
            }
            manifest.scores.push_back(std::move(score));
        }
    } catch (const std::exception& e) {
        // jsoncpp throws for some input, such as nesting past its limit, instead of returning
        // false.
        error = std::string("site.json cannot be read: ") + e.what();
        return false;
    }
    return true;
}

std::string manifestJson(const SiteManifest& manifest) {
    Json::Value root(Json::objectValue);
    // Set to a list explicitly, so that an empty manifest is written as [] and not null, which
    // parseManifest() would refuse.
    Json::Value& scores = root["scores"] = Json::Value(Json::arrayValue);
    for (const SiteScore& score : manifest.scores) {
        Json::Value entry(Json::objectValue);
        entry["title"] = score.title;
        Json::Value& pages = entry["pages"] = Json::Value(Json::arrayValue);
        for (const std::string& page : score.pages) pages.append(page);
        scores.append(entry);
    }
    return writeJson(root);
}

std::string indexJson(const SiteManifest& manifest, const std::string& base) {
    // Without a base, from the index's folder ("korvel/") back up to the site's root.
    std::string prefix = base + "/";
    if (base.empty()) {
        prefix.clear();
        // Starts after the leading "/", so each remaining slash stands for one folder to climb:
        // "/korvel/image1.php" gives a single "../".
        for (const char* c = kIndexPath + 1; *c; ++c)
            if (*c == '/') prefix += "../";
    }
    Json::Value root(Json::objectValue);
    Json::Value& data = root["data"] = Json::Value(Json::arrayValue);
    for (const SiteScore& score : manifest.scores) {
        std::string urls;
        for (const std::string& page : score.pages)
            urls += (urls.empty() ? "" : ",") + prefix + urlPath(page);
        Json::Value entry(Json::objectValue);
        // Matches the number of URLs in "url", since urlPath() leaves no bare comma inside a
        // page's path.
        entry["zhang"] = static_cast<int>(score.pages.size());
        entry["geming"] = score.title;
        entry["url"] = urls;
        data.append(entry);
    }
    return writeJson(root);
}

}  // namespace scoreserver
