// Reading the score index ("jianpu.json", the body of the last good index response) into score
// records. The text comes from the network: any bytes give a defined result. A text that is not
// JSON, nests deeper than kMaxIndexDepth or has no "data" array gives no records; an element of
// the wrong type, or a member of the wrong type, reads as the missing value (title and URLs empty,
// page count 0). Plain functions, callable from any thread.
#pragma once

#include <jsoncpp/json/value.h>

#include <map>
#include <memory>
#include <string>

#include "game/notation/goods.h"

// Deeper nesting than this is refused (the index itself is three levels deep).
inline constexpr int kMaxIndexDepth = 64;

// The name of the index file in the writable folder.
inline constexpr const char* kIndexFileName = "jianpu.json";

// Parses `text` (comments allowed) into `root`. False, with `root` null, when it is not a JSON
// document or nests too deep; an empty text is not a document.
bool parseScoreIndex(const std::string& text, Json::Value& root);

// The "data" member of a parsed index: a copy of it when it is an array, else null.
Json::Value scoreArrayOf(const Json::Value& root);

// One record per element of `data` (an array; anything else gives none), keyed by its position.
std::map<int, std::shared_ptr<Goods>> scoreRecordsOf(const Json::Value& data);
