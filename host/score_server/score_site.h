// The score site as files: "site.json" at the site's root lists the scores (title and page files
// relative to the root), and the score index the game reads is made from it for a base address.
//   site.json:  {"scores": [{"title": "小星星", "pages": ["pages/xiaoxingxing_1.jpg", ...]}, ...]}
//   the index:  {"data": [{"geming": "小星星", "zhang": 2, "url": "BASE/pages/xiaoxingxing_1.jpg,BASE/..."}]}
//               (without a base: "../pages/xiaoxingxing_1.jpg,...", relative to the index)
#pragma once

#include <string>
#include <vector>

#include "game/app/score_server_address.h"

namespace scoreserver {

struct SiteScore {
    std::string title;
    std::vector<std::string> pages;  // paths relative to the site root, "/"-separated
};

struct SiteManifest {
    std::vector<SiteScore> scores;
};

// The path of the index on every score server: the one the game asks for.
inline constexpr const char* kIndexPath = kScoreIndexPath;
// The manifest's file name at the site's root.
inline constexpr const char* kManifestFile = "site.json";

// Reads "site.json" text. False (with a one-line `error`) for text that is not such a manifest;
// a page path that leaves the root ("..", an absolute path, a backslash) is refused too.
bool parseManifest(const std::string& text, SiteManifest& manifest, std::string& error);
std::string manifestJson(const SiteManifest& manifest);

// The index for pages served under `base` ("http://host:port", no trailing slash): one element
// per score in order, the page URLs joined by ",". An empty `base` gives addresses relative to the
// index ("../pages/..."), which the game resolves against the index's own address, so a copy of
// the site works under any address.
std::string indexJson(const SiteManifest& manifest, const std::string& base);

// Whether `path` (relative, "/"-separated) stays inside the root: no empty, "." or ".." segment,
// no backslash, no NUL, not absolute.
bool isSafeRelativePath(const std::string& path);

}  // namespace scoreserver
