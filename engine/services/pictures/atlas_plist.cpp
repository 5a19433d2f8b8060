// Sprite-frame atlases: a small, defensive reader of Apple XML property lists.
#include "engine/services/pictures/atlas_plist.h"

#include <cmath>
#include <cstdlib>
#include <utility>

namespace engine {

namespace {

// --- property-list values ----------------------------------------------------------------------

struct PEntry;

// One parsed node. `type` tells which field holds data: `dict` for Dict, `array` for Array, `text`
// for the scalar kinds. Numbers keep their raw text until readNumber() converts it, and dates and
// data blobs stay as text under Other.
struct PValue {
    enum class Type { Dict, Array, String, Number, True, False, Other };
    Type type = Type::Other;
    std::string text;
    std::vector<PEntry> dict;  // a vector may hold a type not yet complete; a pair may not
    std::vector<PValue> array;

    // Returns a pointer into `dict`, so it holds only while this value lives and its entries are
    // not changed.
    const PValue* get(const std::string& key) const;
};

struct PEntry {
    std::string key;
    PValue value;
};

const PValue* PValue::get(const std::string& key) const {
    // Asking a non-dictionary gives null, so callers may look a key up without checking the type
    // first.
    if (type != Type::Dict) return nullptr;
    // Entries keep document order and duplicates are not merged, so the first of two equal keys
    // wins.
    for (const auto& [k, v] : dict)
        if (k == key) return &v;
    return nullptr;
}

// A recursive-descent reader of the XML subset plists use. Every fault sets `failed`; callers
// stop at once, so any input ends in bounded time.
class PlistReader {
public:
    // Keeps a reference, not a copy: `xml` must outlive the reader.
    explicit PlistReader(const std::string& xml) : s_(xml) {}

    // Accepts a value inside <plist> or a bare value at the top. On false, `out` may hold a
    // half-read tree and must be dropped.
    bool read(PValue& out) {
        skipMisc();
        std::string tag;
        bool empty = false;
        if (!openTag(tag, empty)) return false;
        if (tag == "plist") {
            if (empty) return false;
            skipMisc();
            std::string inner;
            bool innerEmpty = false;
            if (!openTag(inner, innerEmpty) || !value(inner, innerEmpty, out, 0)) return false;
            skipMisc();
            // Reading ends here; whatever follows </plist> is not looked at.
            return closeTag("plist");
        }
        return value(tag, empty, out, 0);
    }

private:
    // Bounds the recursion of value(), so deeply nested input cannot exhaust the stack. The root
    // is depth 0, and a value at depth 65 is refused.
    static constexpr int kMaxDepth = 64;

    bool fail() {
        failed_ = true;
        return false;
    }
    // compare() throws when `pos_` is past the end, so every step must keep `pos_` <= s_.size().
    // At the end itself it compares an empty tail and gives false.
    bool startsWith(const char* text) const {
        return s_.compare(pos_, std::char_traits<char>::length(text), text) == 0;
    }

    void skipSpace() {
        while (pos_ < s_.size() &&
               (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r'))
            ++pos_;
    }
    // Whitespace, comments, processing instructions and declarations (<?xml ...?>, <!DOCTYPE ...>).
    void skipMisc() {
        for (;;) {
            skipSpace();
            // Tested before "<!", because a comment may contain '>' and must run to "-->" instead.
            if (startsWith("<!--")) {
                std::size_t end = s_.find("-->", pos_ + 4);
                // An unterminated construct moves to the end of the input, where the next
                // openTag() or closeTag() fails.
                pos_ = end == std::string::npos ? s_.size() : end + 3;
            } else if (startsWith("<?")) {
                std::size_t end = s_.find("?>", pos_ + 2);
                pos_ = end == std::string::npos ? s_.size() : end + 2;
            } else if (startsWith("<!")) {
                std::size_t end = s_.find('>', pos_ + 2);
                pos_ = end == std::string::npos ? s_.size() : end + 1;
            } else {
                return;
            }
        }
    }

    // "<name attr...>" or "<name .../>"; attributes are skipped.
    bool openTag(std::string& name, bool& empty) {
        // A closing tag is refused here, so callers that allow one test for "</" before they call.
        if (pos_ >= s_.size() || s_[pos_] != '<' || startsWith("</")) return fail();
        ++pos_;
        std::size_t start = pos_;
        // Stopping at '/' makes "<true/>" give the name "true"; the slash is seen again when '>'
        // is reached.
        while (pos_ < s_.size() && s_[pos_] != '>' && s_[pos_] != '/' && s_[pos_] != ' ' &&
               s_[pos_] != '\t' && s_[pos_] != '\n' && s_[pos_] != '\r')
            ++pos_;
        name = s_.substr(start, pos_ - start);
        if (name.empty()) return fail();
        // Attribute values may hold '>' only inside quotes.
        char quoteChar = 0;
        while (pos_ < s_.size()) {
            char c = s_[pos_];
            if (quoteChar) {
                if (c == quoteChar) quoteChar = 0;
            } else if (c == '"' || c == '\'') {
                quoteChar = c;
            } else if (c == '>') {
                // The tag is empty only when the slash stands directly before '>'. A slash inside
                // a quoted attribute does not count, since the closing quote comes between.
                empty = pos_ > start && s_[pos_ - 1] == '/';
                ++pos_;
                return true;
            }
            ++pos_;
        }
        return fail();
    }

    bool closeTag(const std::string& name) {
        skipMisc();
        std::string expected = "</" + name;
        // This matches a prefix only; the check for '>' below rejects longer names. For "key", the
        // input "</keys>" passes here and then fails on the 's'.
        if (!startsWith(expected.c_str())) return fail();
        pos_ += expected.size();
        skipSpace();
        if (pos_ >= s_.size() || s_[pos_] != '>') return fail();
        ++pos_;
        return true;
    }

    // Character data up to the next tag, with entities decoded.
    bool text(std::string& out) {
        out.clear();
        while (pos_ < s_.size() && s_[pos_] != '<') {
            if (s_[pos_] != '&') {
                out += s_[pos_++];
                continue;
            }
            std::size_t end = s_.find(';', pos_);
            // Caps the entity name at 11 characters, enough for "#x10FFFF", so a stray '&' cannot
            // swallow text up to some distant ';'.
            if (end == std::string::npos || end - pos_ > 12) return fail();
            std::string entity = s_.substr(pos_ + 1, end - pos_ - 1);
            pos_ = end + 1;
            if (entity == "amp")
                out += '&';
            else if (entity == "lt")
                out += '<';
            else if (entity == "gt")
                out += '>';
            else if (entity == "quot")
                out += '"';
            else if (entity == "apos")
                out += '\'';
            else if (entity.size() > 1 && entity[0] == '#') {
                bool hex = entity[1] == 'x' || entity[1] == 'X';
                char* endp = nullptr;
                const char* digits = entity.c_str() + (hex ? 2 : 1);
                unsigned long code = std::strtoul(digits, &endp, hex ? 16 : 10);
                // Refuses a reference with no digits ("&#x;"), trailing characters ("&#12z;"), the
                // NUL character, and anything above the last Unicode code point.
                if (endp == digits || *endp != '\0' || code == 0 || code > 0x10FFFF) return fail();
                appendUtf8(out, static_cast<unsigned>(code));
            } else {
                return fail();
            }
        }
        return true;
    }

    // Spreads the code over one to four bytes, six bits in each continuation byte. For 0x20AC the
    // top part is 2, giving E2, then 82 and AC.
    static void appendUtf8(std::string& out, unsigned code) {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    // Reads the rest of a value whose opening tag the caller has consumed, through its closing
    // tag. Containers call it again for each child with `depth` + 1.
    bool value(const std::string& tag, bool empty, PValue& out, int depth) {
        if (failed_ || depth > kMaxDepth) return fail();
        if (tag == "dict") {
            out.type = PValue::Type::Dict;
            if (empty) return true;
            for (;;) {
                skipMisc();
                // Any closing tag ends the loop, but closeTag() still insists on the right name,
                // so crossed nesting fails.
                if (startsWith("</")) return closeTag("dict");
                std::string keyTag;
                bool keyEmpty = false;
                if (!openTag(keyTag, keyEmpty) || keyTag != "key") return fail();
                std::string key;
                // "<key/>" is accepted as an empty key; parseAtlasPlist() later skips frames with
                // an empty name.
                if (!keyEmpty && (!text(key) || !closeTag("key"))) return fail();
                skipMisc();
                std::string valueTag;
                bool valueEmpty = false;
                if (!openTag(valueTag, valueEmpty)) return fail();
                PValue v;
                if (!value(valueTag, valueEmpty, v, depth + 1)) return fail();
                out.dict.push_back(PEntry{std::move(key), std::move(v)});
            }
        }
        if (tag == "array") {
            out.type = PValue::Type::Array;
            if (empty) return true;
            for (;;) {
                skipMisc();
                if (startsWith("</")) return closeTag("array");
                std::string itemTag;
                bool itemEmpty = false;
                if (!openTag(itemTag, itemEmpty)) return fail();
                PValue v;
                if (!value(itemTag, itemEmpty, v, depth + 1)) return fail();
                out.array.push_back(std::move(v));
            }
        }
        if (tag == "true" || tag == "false") {
            out.type = tag == "true" ? PValue::Type::True : PValue::Type::False;
            // Both "<true/>" and "<true></true>" are accepted.
            return empty || closeTag(tag);
        }
        if (tag == "string" || tag == "integer" || tag == "real" || tag == "date" || tag == "data") {
            out.type = (tag == "integer" || tag == "real") ? PValue::Type::Number
                       : tag == "string"                   ? PValue::Type::String
                                                           : PValue::Type::Other;
            if (empty) return true;
            return text(out.text) && closeTag(tag);
        }
        return fail();
    }

    const std::string& s_;
    // Next unread character; never goes past s_.size(), which startsWith() relies on.
    std::size_t pos_ = 0;
    // Sticky: once set it is not cleared, so a reader serves one read().
    bool failed_ = false;
};

// The numbers of a text such as "{{12,34},{56,78}}" or "{0, -2.5}", in order. False when any part
// is not a finite number.
bool numbersOf(const std::string& text, std::vector<double>& out) {
    out.clear();
    std::size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        // Braces and commas are plain separators and their nesting is not checked.
        // "{{12,34},{56,78}}" gives 12, 34, 56, 78, and readNumbers() then checks the count.
        if (c == '{' || c == '}' || c == ',' || c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            ++i;
            continue;
        }
        const char* begin = text.c_str() + i;
        char* end = nullptr;
        double v = std::strtod(begin, &end);
        if (end == begin || !std::isfinite(v)) return false;
        out.push_back(v);
        i += static_cast<std::size_t>(end - begin);
        // No caller wants more than four numbers, so a long list is given up at the ninth.
        if (out.size() > 8) return false;
    }
    return true;
}

bool readNumbers(const PValue* v, std::size_t count, std::vector<double>& out) {
    return v && v->type == PValue::Type::String && numbersOf(v->text, out) && out.size() == count;
}

// A missing or non-number entry leaves `out` untouched, which lets readFrame() preset defaults for
// optional keys.
bool readNumber(const PValue* v, double& out) {
    if (!v || v->type != PValue::Type::Number) return false;
    char* end = nullptr;
    out = std::strtod(v->text.c_str(), &end);
    return end != v->text.c_str() && std::isfinite(out);
}

bool readFlag(const PValue* v) {
    return v && v->type == PValue::Type::True;
}

// Sizes are capped: a frame is a piece of one picture, never larger than a texture can be.
constexpr double kMaxExtent = 16384.0;

// Rejects negative origins and empty sizes. A rectangle may end exactly at the cap: x 16000 with w
// 384 passes, w 385 does not.
bool plausibleRect(double x, double y, double w, double h) {
    return x >= 0 && y >= 0 && w > 0 && h > 0 && x + w <= kMaxExtent && y + h <= kMaxExtent;
}

bool readFrame(const std::string& name, const PValue& d, AtlasFrame& f) {
    if (d.type != PValue::Type::Dict) return false;
    f.name = name;
    std::vector<double> n;
    // The older key is tried first, the newer one only when it is missing or malformed. A
    // well-formed but implausible rectangle rejects the frame without trying another layout.
    if (readNumbers(d.get("frame"), 4, n) || readNumbers(d.get("textureRect"), 4, n)) {
        if (!plausibleRect(n[0], n[1], n[2], n[3])) return false;
        // The plist stores origin and size while Rect holds two corners: {{2,3},{10,20}} becomes
        // 2, 3, 12, 23. `n` is reused below, so the rectangle must be built first.
        f.rect = {float(n[0]), float(n[1]), float(n[0] + n[2]), float(n[1] + n[3])};
        f.rotated = readFlag(d.get("rotated")) || readFlag(d.get("textureRotated"));
        f.offset = {};
        if (readNumbers(d.get("offset"), 2, n) || readNumbers(d.get("spriteOffset"), 2, n))
            f.offset = {float(n[0]), float(n[1])};
        // The trimmed size stands in for the untrimmed one unless a size within the cap is found
        // below.
        f.sourceSize = {f.rect.width(), f.rect.height()};
        if (readNumbers(d.get("sourceSize"), 2, n) || readNumbers(d.get("spriteSourceSize"), 2, n)) {
            if (n[0] > 0 && n[1] > 0 && n[0] <= kMaxExtent && n[1] <= kMaxExtent)
                f.sourceSize = {float(n[0]), float(n[1])};
        }
        return true;
    }
    // The oldest layout: separate numbers.
    double x = 0, y = 0, w = 0, h = 0;
    // All four numbers are required here; the offsets and original sizes below are optional.
    // `rotated` keeps its default of false in this layout.
    if (readNumber(d.get("x"), x) && readNumber(d.get("y"), y) && readNumber(d.get("width"), w) &&
        readNumber(d.get("height"), h)) {
        if (!plausibleRect(x, y, w, h)) return false;
        f.rect = {float(x), float(y), float(x + w), float(y + h)};
        double ox = 0, oy = 0, sw = w, sh = h;
        readNumber(d.get("offsetX"), ox);
        readNumber(d.get("offsetY"), oy);
        readNumber(d.get("originalWidth"), sw);
        readNumber(d.get("originalHeight"), sh);
        f.offset = {float(ox), float(oy)};
        // The sign is dropped, so -40 gives 40. Zero or a value beyond the cap falls back to the
        // trimmed size.
        f.sourceSize = {float(std::fabs(sw) > 0 && std::fabs(sw) <= kMaxExtent ? std::fabs(sw) : w),
                        float(std::fabs(sh) > 0 && std::fabs(sh) <= kMaxExtent ? std::fabs(sh) : h)};
        return true;
    }
    return false;
}

}  // namespace

Atlas parseAtlasPlist(const std::string& xml) {
    Atlas atlas;
    PValue root;
    PlistReader reader(xml);
    // Returning the still empty atlas here drops whatever the reader had gathered before a fault.
    if (!reader.read(root) || root.type != PValue::Type::Dict) return atlas;
    const PValue* frames = root.get("frames");
    if (!frames || frames->type != PValue::Type::Dict) return atlas;
    for (const auto& [name, value] : frames->dict) {
        AtlasFrame f;
        // A bad frame is skipped alone and the others are kept. Repeated names all stay in the
        // list, in document order.
        if (!name.empty() && readFrame(name, value, f)) atlas.frames.push_back(std::move(f));
    }
    if (const PValue* meta = root.get("metadata")) {
        // The first key holding a non-empty string wins. With neither, `textureFile` stays empty
        // and addFromFile() derives the picture from the plist's name.
        for (const char* key : {"textureFileName", "realTextureFileName"}) {
            const PValue* v = meta->get(key);
            if (v && v->type == PValue::Type::String && !v->text.empty()) {
                atlas.textureFile = v->text;
                break;
            }
        }
    }
    return atlas;
}

}  // namespace engine
