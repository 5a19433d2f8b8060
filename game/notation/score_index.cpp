// The score index reader: jsoncpp with comments allowed and a depth limit, every exception caught
// (jsoncpp throws on deep nesting and on reading a value of the wrong type).
#include "game/notation/score_index.h"

#include <jsoncpp/json/reader.h>

#include <cmath>
#include <limits>
#include <memory>
#include <sstream>

#include "engine/core/log.h"

namespace {

int32_t pageCountOf(const Json::Value& value) {
    if (!value.isNumeric()) return 0;  // bools and texts are not counts
    if (value.isInt()) return value.asInt();
    double d = value.asDouble();
    if (!std::isfinite(d) || d < double(std::numeric_limits<int32_t>::min()) ||
        d > double(std::numeric_limits<int32_t>::max()))
        return 0;
    return int32_t(d);  // towards zero, as an integer read of a fraction does
}

std::string textOf(const Json::Value& value) {
    return value.isString() ? value.asString() : std::string();
}

}  // namespace

bool parseScoreIndex(const std::string& text, Json::Value& root) {
    root = Json::Value();
    if (text.empty()) return false;
    Json::CharReaderBuilder builder;
    builder["allowComments"] = true;
    builder["collectComments"] = true;
    builder["stackLimit"] = kMaxIndexDepth;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    try {
        if (reader->parse(text.data(), text.data() + text.size(), &root, &errors)) return true;
    } catch (const std::exception& e) {
        errors = e.what();
    }
    logDebug("score index not read: %s", errors.c_str());
    root = Json::Value();
    return false;
}

Json::Value scoreArrayOf(const Json::Value& root) {
    if (!root.isObject()) return Json::Value();
    const Json::Value& data = root["data"];
    return data.isArray() ? data : Json::Value();
}

std::map<int, std::shared_ptr<Goods>> scoreRecordsOf(const Json::Value& data) {
    std::map<int, std::shared_ptr<Goods>> records;
    if (!data.isArray()) return records;
    for (Json::ArrayIndex i = 0; i < data.size() && i <= Json::ArrayIndex(std::numeric_limits<int>::max());
         ++i) {
        auto goods = std::make_shared<Goods>();
        const Json::Value& element = data[i];
        if (element.isObject()) {
            goods->zhang = pageCountOf(element["zhang"]);
            goods->geming = textOf(element["geming"]);
            goods->url = textOf(element["url"]);
        }
        records.emplace(int(i), std::move(goods));
    }
    return records;
}
