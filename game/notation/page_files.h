// The page download's plain rules: which URLs a score's pages come from and where each is
// requested, how many requests a selection sends, and the writable-folder file each page is
// stored in. No state; any thread.
#pragma once

#include <string>
#include <vector>

#include "game/notation/goods.h"

// The page URLs of a score: a one-page score's whole URL text (even when it holds ","), else the
// pieces of the text split at every ",".
std::vector<std::string> pageUrlsOf(const Goods& goods);

// How many page requests a selection of a score with `zhang` pages sends: 1 or 2 for those counts,
// 3 for any count above; none for a count of 0 or less, or when `urlCount` is short of the
// requests (the score cannot be shown whole). `why` tells the reason when the answer is 0.
int pageRequestCount(int zhang, std::size_t urlCount, std::string* why = nullptr);

// The file name of a page: the URL's base name (the text after its last "/", up to the following
// ".jpg"), then ".png". Bytes that could not stand in a plain file name (control bytes, "\")
// become "_" and the base is cut to kMaxPageBaseName bytes, so the name always lies directly in
// the writable folder.
inline constexpr std::size_t kMaxPageBaseName = 200;
std::string pageFileName(const std::string& url);

// The address a page is requested from: a URL with a scheme ("http://...") as it stands; one
// without (a static site's index lists its pages relative to itself: "../pages/a.jpg") resolved
// against the index's own address `indexUrl`, as a browser resolves a link, so the site works
// under any address. With no address to resolve against, `url` as it stands.
std::string pageRequestUrl(const std::string& indexUrl, const std::string& url);
