// The hand-written JSON of tree dumps and the audio log: always valid, same bytes for same values.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/json_text.h"

namespace {

struct QuoteCase {
    const char* what;
    std::string text;
    std::string json;
};

TEST(JsonText, QuotesEveryTextAsValidJson) {
    const QuoteCase cases[] = {
        {"plain", "back.png", "\"back.png\""},
        {"escapes", "a\"b\\c\nd\te\r", "\"a\\\"b\\\\c\\nd\\te\\r\""},
        {"control byte", std::string("x\x01y", 3), "\"x\\u0001y\""},
        {"UTF-8 kept", "歌曲得分", "\"歌曲得分\""},
        {"stray continuation byte", "a\x80z", "\"a\\ufffdz\""},
        {"cut sequence at the end", "\xe6\xad", "\"\\ufffd\\ufffd\""},
        {"overlong slash", "\xc0\xaf", "\"\\ufffd\\ufffd\""},
        {"surrogate", "\xed\xa0\x80", "\"\\ufffd\\ufffd\\ufffd\""},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", "\"\\ufffd\\ufffd\\ufffd\\ufffd\""},
    };
    for (const auto& c : cases) EXPECT_EQ(engine::jsonQuote(c.text), c.json) << c.what;
}

TEST(JsonText, NumbersAreShortestAndNeverNegativeZeroOrNan) {
    EXPECT_EQ(engine::jsonNumber(1.0f), "1");
    // The shortest digits are sought for a float as a float; widened to double first, 0.3f would
    // come out as 0.30000001192092896.
    EXPECT_EQ(engine::jsonNumber(0.3f), "0.3");
    EXPECT_EQ(engine::jsonNumber(-0.0), "0");
    EXPECT_EQ(engine::jsonNumber(1.0 / 60.0), "0.016666666666666666");
    // JSON has no way to write NaN or infinity, so both become null.
    EXPECT_EQ(engine::jsonNumber(std::numeric_limits<double>::quiet_NaN()), "null");
    EXPECT_EQ(engine::jsonNumber(std::numeric_limits<float>::infinity()), "null");
}

}  // namespace
