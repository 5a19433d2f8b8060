// The score index reader (good, empty and malformed indexes) and the page rules (URLs of a score,
// how many requests a selection sends, page file names that stay in the writable folder).
#include <gtest/gtest.h>

#include <string>

#include "game/notation/page_files.h"
#include "game/notation/score_index.h"

namespace {

// Checks two groups of functions against tables: the reader that turns index text into score
// records, and the rules that turn a record's page addresses into request addresses, a number of
// requests and file names. rowsOf() runs the reader's steps in order (parse, find the array, walk
// the records) and copies each record into a Row, whose operator== lets whole lists be compared.
// The inputs are mostly odd or broken, since the reader must answer those with default values or
// no rows.
struct Row {
    std::string geming;
    std::string url;
    int zhang;
    friend bool operator==(const Row&, const Row&) = default;
};

std::vector<Row> rowsOf(const std::string& text) {
    Json::Value root;
    // The result is ignored on purpose: after a failed parse the calls below must still cope with
    // root and give no rows.
    parseScoreIndex(text, root);
    std::vector<Row> rows;
    int expectedKey = 0;
    for (const auto& [key, goods] : scoreRecordsOf(scoreArrayOf(root))) {
        // Keys must run 0, 1, 2 without gaps, even where an element is null or not an object.
        EXPECT_EQ(key, expectedKey++);
        // Copies the fields, so the rows stay valid after root is gone.
        rows.push_back({goods->geming, goods->url, goods->zhang});
    }
    return rows;
}

std::string nested(int depth) {
    // The deep part sits under a key the reader does not use and data is empty, so a text like
    // this gives no rows whether or not it parses.
    return "{\"data\": [], \"x\": " + std::string(depth, '[') + std::string(depth, ']') + "}";
}

TEST(ScoreIndex, ReadsEveryElementInOrderAndIgnoresOtherKeys) {
    // The keys come in a different order in each element, and a // comment stands inside the JSON;
    // both must be accepted.
    std::string text = R"({"status": 1, // the server's own note
        "data": [
          {"zhang": 1, "geming": "小星星", "url": "http://h/p/xiaoxingxing.jpg", "id": 7},
          {"zhang": 3, "geming": "茉莉花", "url": "http://h/a.jpg,http://h/b.jpg,http://h/c.jpg"},
          {"geming": "无页"}
        ]})";
    // Fields absent from an element become empty text and 0, as in the last row.
    std::vector<Row> expected = {{"小星星", "http://h/p/xiaoxingxing.jpg", 1},
                                 {"茉莉花", "http://h/a.jpg,http://h/b.jpg,http://h/c.jpg", 3},
                                 {"无页", "", 0}};
    EXPECT_EQ(rowsOf(text), expected);
}

TEST(ScoreIndex, MalformedIndexesGiveMissingValuesOrNoRowsNeverACrash) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<Row> expected;
    };
    // A wrong type gives the default and is not converted: the text "2" counts as 0 pages. Numbers
    // outside the range of int also become 0, such as 4294967296, which is 2 to the power 32. A
    // fraction loses its decimals, so 2.9 is 2, and -2 passes through unchanged. Elements that are
    // not objects still give a row each, which keeps positions in step with the index.
    const Case cases[] = {
        {"empty body", "", {}},
        {"not JSON", "<html>busy</html>", {}},
        {"cut short", R"({"data": [{"zhang": 1, "geming": "a")", {}},
        {"top level an array", R"([{"data": [{"zhang": 1}]}])", {}},
        {"top level a number", "42", {}},
        {"no data", R"({"list": []})", {}},
        {"data an object", R"({"data": {"zhang": 1, "geming": "a"}})", {}},
        {"data a text", R"({"data": "abc"})", {}},
        {"elements not objects",
         R"({"data": [1, "two", null, [3]]})",
         {{"", "", 0}, {"", "", 0}, {"", "", 0}, {"", "", 0}}},
        {"zhang not a number",
         R"({"data": [{"zhang": "2"}, {"zhang": true}, {"zhang": [1]}, {"zhang": null}]})",
         {{"", "", 0}, {"", "", 0}, {"", "", 0}, {"", "", 0}}},
        {"zhang out of range or a fraction",
         R"({"data": [{"zhang": 1e300}, {"zhang": -1e300}, {"zhang": 4294967296}, {"zhang": 2.9}, {"zhang": -2}]})",
         {{"", "", 0}, {"", "", 0}, {"", "", 0}, {"", "", 2}, {"", "", -2}}},
        {"geming and url not text",
         R"({"data": [{"geming": 5, "url": {"a": "b"}, "zhang": 1}]})",
         {{"", "", 1}}},
        {"nesting too deep", nested(kMaxIndexDepth + 10), {}},
        {"deep nesting far past any stack", nested(100000), {}},
        {"a NUL inside a title",
         std::string("{\"data\": [{\"geming\": \"a\\u0000b\"}]}"),
         {{std::string("a\0b", 3), "", 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(rowsOf(c.text), c.expected);
    }
    // Nesting within the limit is an ordinary index.
    EXPECT_TRUE(rowsOf(nested(kMaxIndexDepth - 5)).empty());
    Json::Value root;
    // The empty row list above would look the same after a failed parse, so the return value is
    // what shows that this depth is accepted.
    EXPECT_TRUE(parseScoreIndex(nested(kMaxIndexDepth - 5), root));
}

TEST(ScoreIndex, ManyElementsGiveAsManyRowsFromTheTop) {
    std::string text = R"({"data": [)";
    for (int i = 0; i < 500; ++i)
        text += (i ? "," : "") + std::string(R"({"zhang": 1, "geming": "s)") + std::to_string(i) + "\"}";
    text += "]}";
    std::vector<Row> rows = rowsOf(text);
    // Must stop on a wrong count, because front() and back() need a list that is not empty.
    ASSERT_EQ(rows.size(), 500u);
    EXPECT_EQ(rows.front().geming, "s0");
    EXPECT_EQ(rows.back().geming, "s499");
}

TEST(PageRules, UrlsOfAScore) {
    struct Case {
        int zhang;
        std::string url;
        std::vector<std::string> expected;
    };
    // Only a page count of 1 takes the text whole; the other counts split it at commas. The count
    // does not fix how many addresses come out: 3 pages with two addresses and a trailing comma
    // give two, and 0 pages with one address still gives that one.
    const Case cases[] = {
        {1, "http://h/a,b.jpg", {"http://h/a,b.jpg"}},  // one page: taken whole, "," and all
        {2, "http://h/a.jpg,http://h/b.jpg", {"http://h/a.jpg", "http://h/b.jpg"}},
        {3, "http://h/a.jpg,http://h/b.jpg,", {"http://h/a.jpg", "http://h/b.jpg"}},
        {2, "", {}},
        {0, "http://h/a.jpg", {"http://h/a.jpg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(pageUrlsOf(Goods{"t", c.url, c.zhang}), c.expected);
    }
}

// Relative page addresses (a static site's index) resolve against the index's address, as a
// browser resolves a link; absolute ones stand.
TEST(PageRules, RequestUrls) {
    // The port is there to show that it is kept when an address is resolved.
    const std::string index = "http://h:8/korvel/image1.php";
    struct Case {
        std::string indexUrl, url, expected;
    };
    // A relative address replaces what follows the last slash of the index's path, so
    // "../pages/a.jpg" from the folder korvel lands in pages beside it. A leading slash starts
    // again from the host, and a double slash keeps just the scheme. The index's own query and
    // fragment are dropped, while the query of the page address stays.
    const Case cases[] = {
        {index, "http://other/p/a.jpg", "http://other/p/a.jpg"},
        {index, "../pages/a.jpg", "http://h:8/pages/a.jpg"},
        {"https://cdn.example/site/korvel/image1.php", "../pages/a.jpg",
         "https://cdn.example/site/pages/a.jpg"},
        {index, "pages/a.jpg", "http://h:8/korvel/pages/a.jpg"},
        {index, "./a.jpg", "http://h:8/korvel/a.jpg"},
        {"http://h/site/korvel/image1.php", "/pages/a.jpg", "http://h/pages/a.jpg"},
        {"https://h/korvel/image1.php", "//cdn/p/a.jpg", "https://cdn/p/a.jpg"},
        {index, "../../../a.jpg", "http://h:8/a.jpg"},  // never above the root
        {index, "../p/./q/../a.jpg", "http://h:8/p/a.jpg"},
        {index, "../p/", "http://h:8/p/"},
        {"http://h/korvel/image1.php?x=1#top", "a.jpg?v=2", "http://h/korvel/a.jpg?v=2"},
        {"http://h", "pages/a.jpg", "http://h/pages/a.jpg"},
        {"", "../pages/a.jpg", "../pages/a.jpg"},  // nothing to resolve against
        {index, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.indexUrl + " + " + c.url);
        EXPECT_EQ(pageRequestUrl(c.indexUrl, c.url), c.expected);
    }
}

TEST(PageRules, RequestCounts) {
    struct Case {
        int zhang;
        std::size_t urls;
        int expected;
    };
    // At most 3 requests go out, and the addresses must cover them: 5 pages with 3 addresses give
    // 3, but 3 pages with 2 addresses give 0, not 2. A page count of 0 or less gives 0 as well.
    const Case cases[] = {{1, 1, 1}, {2, 2, 2},  {3, 3, 3}, {5, 3, 3}, {5, 5, 3},
                          {0, 1, 0}, {-1, 1, 0}, {2, 1, 0}, {3, 2, 0}, {1, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.zhang) + " pages, " + std::to_string(c.urls) + " URLs");
        std::string why;
        EXPECT_EQ(pageRequestCount(c.zhang, c.urls, &why), c.expected);
        // A reason is written exactly when the count is 0; the string is new for each case, so
        // nothing is left over from the one before.
        EXPECT_EQ(why.empty(), c.expected > 0);
    }
}

TEST(PageRules, FileNamesAreBaseNamesKeptInsideTheFolder) {
    struct Case {
        std::string url;
        std::string expected;
    };
    // The name is what follows the last slash, cut at ".jpg" if that occurs, with ".png" added.
    // Because the last slash counts even inside a query, that case ends up as passwd.png.
    // Backslashes, line breaks and zero bytes become underscores. The length 18 in one case is
    // needed for the text after the zero byte to be included. The long name is cut to
    // kMaxPageBaseName before the ending is added.
    const Case cases[] = {
        {"http://127.0.0.1:8080/pages/molihua-1.jpg", "molihua-1.png"},
        {"http://h/a/b/page.jpg?v=2", "page.png"},
        {"http://h/pages/page.jpeg", "page.jpeg.png"},  // no ".jpg": the whole last segment
        {"http://h/pages/page", "page.png"},
        {"http://h/pages/", ".png"},
        {"http://h/x.jpg?next=/../../etc/passwd", "passwd.png"},  // after the last "/" only
        {"..", "...png"},
        {"http://h/a\\..\\b.jpg", "a_.._b.png"},
        {std::string("http://h/a\nb\0c.jpg", 18), "a_b_c.png"},
        {"http://h/" + std::string(300, 'x') + ".jpg", std::string(kMaxPageBaseName, 'x') + ".png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        std::string name = pageFileName(c.url);
        EXPECT_EQ(name, c.expected);
        // States the rule apart from the table: a name with a slash would point into another
        // folder, and one with a zero byte would be cut short by C file functions.
        EXPECT_EQ(name.find('/'), std::string::npos);
        EXPECT_EQ(name.find('\0'), std::string::npos);
    }
}

}  // namespace
