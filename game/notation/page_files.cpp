// Page URLs, request counts and page file names of the score library.
#include "game/notation/page_files.h"

#include "game/app/text_helpers.h"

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
    // Counts above 3 share the three-request ceiling: a count of 5 needs 3 URLs, so 3 pass and 2
    // are refused.
    int requests = zhang == 1 ? 1 : zhang == 2 ? 2 : 3;
    if (urlCount < std::size_t(requests)) return refuse("the score lists fewer page URLs than pages");
    return requests;
}

std::string pageFileName(const std::string& url) {
    std::string base = quwenben2(url, "/", ".jpg");
    if (base.size() > kMaxPageBaseName) base.resize(kMaxPageBaseName);
    for (char& c : base) {
        // Compared unsigned, because where char is signed a byte of 0x80 or more, as in UTF-8
        // names, would be negative, pass for a control byte and become "_".
        unsigned char b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7f || c == '\\' || c == '/') c = '_';
    }
    return base + ".png";
}
