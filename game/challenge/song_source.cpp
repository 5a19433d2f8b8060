// Song source parsing and checking, and the score text it makes (see song_source.h and
// assets-src/songs/FORMAT.md).
#include "game/challenge/song_source.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <set>
#include <sstream>

#include "game/app/notes.h"
#include "game/app/text_helpers.h"
#include "game/challenge/score_parser.h"
#include "game/challenge/song_list.h"

namespace scorec {

std::string Problem::text() const {
    std::string out = file;
    if (line > 0) out += ":" + std::to_string(line);
    out += ":";
    if (bar > 0) {
        out += " bar " + std::to_string(bar);
        if (!voice.empty()) out += " (" + voice + ")";
        out += ":";
    } else if (!voice.empty()) {
        out += " " + voice + ":";
    }
    return out + " " + message;
}

std::string trim(const std::string& text) {
    // Text made only of blanks must return here, because the substr below needs a first character
    // to start from.
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

namespace {

// ---- exact arithmetic on beats ---------------------------------------------------------------

using i128 = __int128;

// Euclid's algorithm with the signs dropped. gcd(0, d) is d, which is what lets makeRational turn
// 0/8 into 0/1.
i128 gcd128(i128 a, i128 b) {
    if (a < 0) a = -a;
    if (b < 0) b = -b;
    while (b != 0) {
        const i128 t = a % b;
        a = b;
        b = t;
    }
    return a;
}

// An exact fraction of beats. Values are kept in lowest terms with a positive denominator, and
// operator== and operator< depend on that. The default is 0/1, so a fresh sum or position starts
// at zero.
struct Rational {
    i128 num = 0;
    i128 den = 1;
};

// Reduces to lowest terms but does not move a sign, so callers must pass a positive denominator.
// The test g > 1 also keeps 0/0 from dividing by zero.
Rational makeRational(i128 num, i128 den) {
    const i128 g = gcd128(num, den);
    if (g > 1) {
        num /= g;
        den /= g;
    }
    return {num, den};
}

Rational operator+(const Rational& a, const Rational& b) {
    return makeRational(a.num * b.den + b.num * a.den, a.den * b.den);
}

Rational operator-(const Rational& a, const Rational& b) {
    return makeRational(a.num * b.den - b.num * a.den, a.den * b.den);
}

// Comparing the fields is enough only because both sides are reduced: 2/4 is already stored as
// 1/2.
bool operator==(const Rational& a, const Rational& b) {
    return a.num == b.num && a.den == b.den;
}

bool operator<(const Rational& a, const Rational& b) {
    return a.num * b.den < b.num * a.den;  // denominators are positive
}

// Bounds that keep every product above far inside 128 bits.
constexpr i128 kRationalLimit = static_cast<i128>(1) << 60;
// addDuration tests each new sum with this. A single duration stays below the limit by itself,
// since parseDecimal takes at most 12 digits with 6 after the point, so the two products of a
// fraction are below 10^18. Sums of unlike denominators are what can grow.
bool withinLimits(const Rational& r) {
    return r.num < kRationalLimit && r.den < kRationalLimit;
}

// std::to_string has no overload for __int128, so the digits are peeled off from the right and put
// in front.
std::string toString(i128 v) {
    if (v == 0) return "0";
    std::string s;
    const bool negative = v < 0;
    if (negative) v = -v;
    while (v > 0) {
        s.insert(s.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
        v /= 10;
    }
    return negative ? "-" + s : s;
}

std::string toString(const Rational& r) {
    if (r.den == 1) return toString(r.num);
    // Show a finite decimal when there is one (2.5), else the fraction (11/3). A denominator
    // 2^a 5^b needs max(a, b) decimals; beyond 18 (or for a huge numerator) the fraction is
    // shorter, and scaling further would overflow.
    i128 d = r.den;
    // The powers of two and five in the denominator are counted and divided out. Whatever is left
    // in d has no finite decimal, so for 11/3 d stays 3 and the fraction is shown.
    int twos = 0, fives = 0;
    while (d % 2 == 0) d /= 2, ++twos;
    while (d % 5 == 0) d /= 5, ++fives;
    const int digits = std::max(twos, fives);
    const i128 limit = static_cast<i128>(10000000000000000000ULL);  // 1e19
    if (d == 1 && digits <= 18 && r.num < limit && -r.num < limit) {
        i128 scale = 1;
        for (int i = 0; i < digits; ++i) scale *= 10;
        // The division is exact because scale is a multiple of the denominator. 11/4 has two
        // decimals, so 11 * 100 / 4 = 275 becomes "2.75"; 1/20 gives 5, which is padded to "005"
        // and becomes "0.05".
        const i128 scaled = r.num * scale / r.den;
        std::string s = toString(scaled);
        while (static_cast<int>(s.size()) <= digits) s.insert(s.begin(), '0');
        if (digits > 0) s.insert(s.end() - digits, '.');
        return s;
    }
    return toString(r.num) + "/" + toString(r.den);
}

// Unsigned decimal: digits with an optional fraction ("1", "0.5", ".5", "1.").
bool parseDecimal(const std::string& s, Rational& out) {
    // The digits are gathered as one whole number while den grows by ten per decimal: "0.75" is
    // read as 75/100 and reduced to 3/4. No sign is accepted, so results are zero or positive.
    i128 num = 0, den = 1;
    bool point = false;
    int digits = 0, fraction = 0;
    for (char ch : s) {
        if (ch == '.' && !point) {
            point = true;
        } else if (ch >= '0' && ch <= '9') {
            num = num * 10 + (ch - '0');
            ++digits;
            if (point) {
                den *= 10;
                ++fraction;
            }
            // Leading and trailing zeros count towards the caps too. The caps bound the terms of
            // every parsed number, which the arithmetic above relies on.
            if (digits > 12 || fraction > 6) return false;
        } else {
            return false;
        }
    }
    // Catches the empty text and a lone ".", which pass the loop without giving a digit.
    if (digits == 0) return false;
    out = makeRational(num, den);
    return true;
}

// A duration: a decimal or a fraction A/B of two decimals.
bool parseDuration(const std::string& s, Rational& out) {
    // Only the first slash splits, so a second one ends up in the divisor and parseDecimal refuses
    // it. "1.5/2" becomes 3/2 over 2, which is 3/4. A zero divisor fails here, while a zero result
    // such as "0/3" passes and is left to addDuration to refuse.
    const std::size_t slash = s.find('/');
    if (slash == std::string::npos) return parseDecimal(s, out);
    Rational a, b;
    if (!parseDecimal(s.substr(0, slash), a) || !parseDecimal(s.substr(slash + 1), b) || b.num == 0)
        return false;
    out = makeRational(a.num * b.den, a.den * b.num);
    return true;
}

// A meter BEATS/UNIT: BEATS 1 to 32, UNIT a power of two up to 32.
bool parseMeter(const std::string& text, int& beatsOut, int& unitOut) {
    const std::size_t slash = text.find('/');
    Rational beats, unit;
    // The test for "." is needed because "4.0" would reduce to a whole number and pass the den ==
    // 1 test. The outputs are written only after every condition holds, so a refused meter leaves
    // the caller's values alone.
    const bool ok = slash != std::string::npos && text.find('.') == std::string::npos &&
                    parseDecimal(text.substr(0, slash), beats) &&
                    parseDecimal(text.substr(slash + 1), unit) && beats.den == 1 && unit.den == 1 &&
                    beats.num >= 1 && beats.num <= 32 &&
                    (unit.num == 1 || unit.num == 2 || unit.num == 4 || unit.num == 8 || unit.num == 16 ||
                     unit.num == 32);
    if (!ok) return false;
    beatsOut = static_cast<int>(beats.num);
    unitOut = static_cast<int>(unit.num);
    return true;
}

// ---- source lines ----------------------------------------------------------------------------

bool isBlank(char ch) {
    return ch == ' ' || ch == '\t';
}

// A '#' at the start of a line or after a blank starts a comment (so "C#" inside a value stays).
std::string stripComment(const std::string& line) {
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '#' && (i == 0 || isBlank(line[i - 1]))) return line.substr(0, i);
    }
    return line;
}

bool validUtf8(const std::string& s) {
    // Walks the text by lead byte, which tells how many continuation bytes follow. 0x80 to 0xC1
    // and anything above 0xF4 cannot start a character.
    std::size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        int extra;
        if (c < 0x80) {
            extra = 0;
        } else if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
        } else {
            return false;
        }
        // The last continuation byte must still lie inside the text. A lone 0xC3 at the end has
        // extra 1, and 0 + 1 >= 1 refuses it before the loop reads past the last byte.
        if (i + extra >= s.size() && extra > 0) return false;
        for (int k = 1; k <= extra; ++k) {
            const unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
        }
        i += extra + 1;
    }
    return true;
}

bool hasControlByte(const std::string& s) {
    return std::any_of(s.begin(), s.end(), [](char ch) {
        // The cast matters where char is signed: the bytes of a Chinese character would be
        // negative there and count as below 0x20.
        const unsigned char c = static_cast<unsigned char>(ch);
        return c < 0x20 || c == 0x7F;
    });
}

}  // namespace

bool isScoreFileName(const std::string& file) {
    const std::string ext = ".xml";
    // The size test demands at least one character before the extension, so ".xml" alone is
    // refused. The characters allowed below leave out "/", upper-case letters and a further ".".
    if (file.size() <= ext.size() || file.compare(file.size() - ext.size(), ext.size(), ext) != 0)
        return false;
    return std::all_of(file.begin(), file.end() - static_cast<long>(ext.size()), [](char ch) {
        return (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '_';
    });
}

std::string inQuotes(const std::string& s) {
    std::string out = "\"";
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Index 60 is reached only when the text has more than 60 bytes, so a text of exactly 60
        // is shown whole. Longer ones are cut to keep a message readable.
        if (i == 60) {
            out += "...";
            break;
        }
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x20 || c == 0x7F) {
            char buf[8];
            // A control byte is spelled out so that it shows in the message: a tab appears as
            // \x09. The result is four characters, which fit the buffer.
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        } else {
            out += s[i];
        }
    }
    return out + "\"";
}

namespace {

// The refusal of a meter that parseMeter does not take.
std::string notAMeter(const std::string& text) {
    return "meter " + inQuotes(text) + " is not BEATS/UNIT (e.g. 4/4, 3/4, 6/8)";
}

// ---- the parser for one source -----------------------------------------------------------------

struct Token {
    std::string text;  // for a metre change, the new meter
    int line;
    bool meterChange = false;
};

// A bar as written, before it is timed: its events (notes and line only), their durations in
// beats, and the meter it stands in.
struct DraftBar {
    // durations runs parallel to bar.events, with durations[i] belonging to events[i]; addDuration
    // appends to both. They stay exact until timeBar rounds positions to microseconds.
    SourceBar bar;
    std::vector<Rational> durations;
    std::string meter;
};

// Reads one source in stages: readSections sorts the lines, checkHeader fills the song's fields,
// parseVoices builds draft bars for both voices, and layOut turns them into timed score bars. A
// stage goes on after most errors so that one run reports many problems, but later stages start
// only when the earlier ones found none. The song and the problem list are held by reference and
// must outlive the parser.
class SourceParser {
public:
    SourceParser(const std::string& file, Song& song, std::vector<Problem>& problems)
        : file_(file), song_(song), problems_(problems) {}

    // Reads the whole source: header, voices, bars. False when it has problems (recorded).
    bool run(const std::string& text);

private:
    // The source's lines sorted into the header fields (recorded at once) and the two voices'
    // tokens; the line numbers of the voice sections, 0 for a missing one.
    struct Sections {
        std::vector<Token> lead, backing;
        int leadLine = 0, backingLine = 0;
    };

    // The parser's own single way to record a problem. count_ is kept beside the list because the
    // caller's list may already hold problems of other sources; the stages judge success by
    // count_, not by the size of the list.
    void problem(int line, const std::string& message, int bar = 0, const std::string& voice = "") {
        problems_.push_back(Problem{file_, line, bar, voice, message});
        ++count_;
    }

    void readSections(const std::string& text, Sections& sections);
    void readHeaderLine(int lineNumber, const std::string& line);
    void tokenize(const std::string& line, int lineNumber, std::vector<Token>& tokens);
    void headerField(int line, const std::string& key, const std::string& value);
    bool checkHeader();
    // Both voices into bars, checked against each other (bar count, meters). False on problems.
    bool parseVoices(const Sections& sections, std::vector<DraftBar>& lead, std::vector<DraftBar>& backing);
    // Where the reading of one voice stands: the bar being read and the note group waiting for its
    // duration.
    struct VoiceState {
        bool inBar = false;
        SourceBar bar;
        std::vector<Rational> durations;
        int beats = 0;
        std::string meter;
        Rational sum;
        // Set once something in the bar has been reported. It stops closeBar from adding a
        // misleading message about the sum, yet the bar is still stored so that later bars keep
        // their numbers.
        bool barBroken = false;
        // Points into the token list handed to parseVoice, which does not change while the voice
        // is read. Null means that the next token is a note group rather than a duration.
        const Token* group = nullptr;
        std::vector<std::string> groupNotes;
    };
    void parseVoice(const std::string& voice, const std::vector<Token>& tokens, std::vector<DraftBar>& bars);
    // The steps of parseVoice: a "|" ends the bar, a meter line changes the meter between bars, a
    // token after a note group is its duration.
    void closeBar(const std::string& voice, std::vector<DraftBar>& bars, VoiceState& v);
    void changeMeter(const std::string& voice, const Token& token, int number, VoiceState& v);
    void addDuration(const std::string& voice, const Token& token, int number, VoiceState& v);
    bool parseGroup(const std::string& voice, int bar, const Token& token, std::vector<std::string>& notes);
    void checkMetersAgree(const std::vector<DraftBar>& lead, const std::vector<DraftBar>& backing);
    long long toUs(const Rational& beats) const;
    void timeBar(SourceBar& bar, const std::vector<Rational>& durations);
    void layOut(const std::vector<DraftBar>& drafts, int barBeats, std::vector<SourceBar>& bars);

    std::string file_;
    Song& song_;
    std::vector<Problem>& problems_;
    int count_ = 0;
    std::map<std::string, std::pair<int, std::string>> fields_;  // key -> (line, value)
    // Beats per minute, kept as an exact fraction so that toUs rounds only once.
    Rational tempo_;
    // The unit of the header's meter, which the tempo counts in. A meter change inside a voice has
    // to keep it.
    int meterUnit_ = 0;
};

// Every field here is required: checkHeader reports each one that is absent or empty, and
// headerField refuses any other key.
const char* const kFieldNames[] = {"name", "file", "level", "origin", "tempo", "meter"};

void SourceParser::headerField(int line, const std::string& key, const std::string& value) {
    if (std::find(std::begin(kFieldNames), std::end(kFieldNames), key) == std::end(kFieldNames)) {
        std::string expected;
        for (const char* name : kFieldNames) expected += std::string(name) + ", ";
        problem(line,
                "unknown header field " + inQuotes(key) + " (expected " + expected + "or a voice section)");
        return;
    }
    // On a repeated field the first value and its line stay; the second is only reported.
    if (fields_.count(key)) {
        problem(line, "header field " + inQuotes(key) + " given twice (first on line " +
                          std::to_string(fields_[key].first) + ")");
        return;
    }
    fields_[key] = {line, value};
}

bool SourceParser::checkHeader() {
    // Counts from here, so the result tells only of problems found by this check. Those already
    // recorded by readSections are caught by the test of count_ in run.
    const int before = count_;
    for (const char* key : kFieldNames) {
        if (!fields_.count(key) || fields_[key].second.empty())
            problem(0, std::string("missing header field ") + inQuotes(key));
    }
    // The checks below read every field's value and line, so they start only when all of them are
    // present.
    if (count_ != before) return false;

    auto value = [&](const char* key) { return fields_[key].second; };
    auto lineOf = [&](const char* key) { return fields_[key].first; };

    song_.name = value("name");
    // A list line has the form path "=" name "-", so a "-" inside the name would end the field
    // early.
    if (song_.name.find('-') != std::string::npos) problem(lineOf("name"), "name must not contain \"-\"");
    // The result screen finds a song's line by its name followed by "-" and a line feed; an "="
    // would let that marker match across the path field.
    if (song_.name.find('=') != std::string::npos) problem(lineOf("name"), "name must not contain \"=\"");
    if (!validUtf8(song_.name) || hasControlByte(song_.name))
        problem(lineOf("name"), "name is not plain UTF-8 text");

    song_.file = value("file");
    if (!isScoreFileName(song_.file)) {
        problem(lineOf("file"), "file " + inQuotes(song_.file) + " is not a score file name [a-z0-9_]+.xml");
    }

    song_.level = value("level");
    // The list line is cut at the first "-", "=" and ">" : none may stand in the level.
    if (song_.level.find_first_of("->=") != std::string::npos) {
        problem(lineOf("level"), "level must not contain \"-\", \"=\" or \">\"");
    }
    if (!validUtf8(song_.level) || hasControlByte(song_.level))
        problem(lineOf("level"), "level is not plain UTF-8 text");

    song_.origin = value("origin");

    song_.tempoText = value("tempo");
    // A zero tempo has to be refused because toUs divides by it. The upper bound is tested by
    // cross-multiplying, so 1000 passes and 1000.5 (2001/2, and 2001 > 2000) does not.
    if (!parseDecimal(song_.tempoText, tempo_) || tempo_.num == 0 || tempo_.num > 1000 * tempo_.den) {
        problem(lineOf("tempo"), "tempo " + inQuotes(song_.tempoText) +
                                     " is not a number of beats per minute (0 < tempo <= 1000)");
    }

    song_.meterText = value("meter");
    // beatsPerBar holds the header's meter only until the voices are parsed. run then replaces it
    // with the length of a score bar.
    if (!parseMeter(song_.meterText, song_.beatsPerBar, meterUnit_)) {
        problem(lineOf("meter"), notAMeter(song_.meterText));
    }
    return count_ == before;
}

bool SourceParser::parseGroup(const std::string& voice, int bar, const Token& token,
                              std::vector<std::string>& notes) {
    // A rest succeeds with the notes left empty. From here to the score text, an event without
    // notes means a rest.
    if (token.text == "r") return true;
    std::set<std::string> lanes;
    std::size_t pos = 0;
    // Splits the group at each "+" and checks the names in turn: "c1+e1" gives c1, then e1. On a
    // failure the notes found so far stay in the list, so the caller has to mark the bar as
    // broken.
    while (true) {
        const std::size_t plus = token.text.find('+', pos);
        const std::string name =
            token.text.substr(pos, plus == std::string::npos ? std::string::npos : plus - pos);
        if (name == "r") {
            problem(token.line, "a rest cannot be part of a chord: " + inQuotes(token.text), bar, voice);
            return false;
        }
        if (!isNoteName(name)) {
            problem(
                token.line,
                inQuotes(name) + " is not a note name (c1 ... c8; raised notes \"m\" only after c d f g a)",
                bar, voice);
            return false;
        }
        if (std::find(notes.begin(), notes.end(), name) != notes.end()) {
            problem(token.line, "note " + inQuotes(name) + " twice in one chord", bar, voice);
            return false;
        }
        // Only the lead is tied to lanes. The backing voice may use any valid note name and any
        // chord without a repeated note.
        if (voice == "lead") {
            const std::string lane = laneName(name);
            if (lane.empty()) {
                problem(token.line, "lead note " + inQuotes(name) + " has no lane on the play keyboard", bar,
                        voice);
                return false;
            }
            // Two notes falling in one lane at the same moment cannot be told apart by the player.
            if (!lanes.insert(lane).second) {
                problem(token.line,
                        "lead chord " + inQuotes(token.text) + " puts two notes in lane " + inQuotes(lane),
                        bar, voice);
                return false;
            }
        }
        notes.push_back(name);
        if (plus == std::string::npos) break;
        pos = plus + 1;
    }
    return true;
}

// One beat lasts 60000000 / tempo microseconds. Adding half the denominator before dividing rounds
// to the nearest: at tempo 90 one beat is 666666.67 and becomes 666667. This form of rounding
// expects beats that are not negative.
long long SourceParser::toUs(const Rational& beats) const {
    const i128 num = beats.num * 60000000 * tempo_.den;
    const i128 den = beats.den * tempo_.num;
    return static_cast<long long>((2 * num + den) / (2 * den));
}

void SourceParser::timeBar(SourceBar& bar, const std::vector<Rational>& durations) {
    // Start times are rounded from exact beat positions, so the gaps of a bar add up exactly to the
    // bar length and rounding never accumulates along it.
    Rational t;
    const long long barEnd = toUs(Rational{bar.beats, 1});
    for (std::size_t i = 0; i < bar.events.size(); ++i) {
        bar.events[i].startUs = toUs(t);
        t = t + durations[i];
        // Each gap is the difference of two rounded positions. At tempo 70, four one-beat notes
        // end at 857143, 1714286, 2571429 and 3428571, so the last gap is 857142 and the total is
        // exactly the bar. Rounding each beat alone would give 3428572.
        const long long end = (i + 1 == bar.events.size()) ? barEnd : toUs(t);
        bar.events[i].gapUs = end - bar.events[i].startUs;
    }
}

// The score file has one bar length, so a song whose meter changes is written in score bars of
// `barBeats` beats, a length every bar of the song is a whole number of. A note that runs on past
// the end of a score bar keeps sounding (samples are never cut off); the next score bar starts
// with a rest for the rest of its length.
void SourceParser::layOut(const std::vector<DraftBar>& drafts, int barBeats, std::vector<SourceBar>& bars) {
    for (const DraftBar& draft : drafts) {
        const std::size_t first = bars.size();
        // The division leaves no remainder because barBeats is the greatest common divisor of the
        // song's bar lengths. With bars of 4 and 6 beats, barBeats is 2 and they become 2 and 3
        // pieces.
        std::vector<std::vector<Rational>> durations(static_cast<std::size_t>(draft.bar.beats / barBeats));
        for (std::size_t k = 0; k < durations.size(); ++k) {
            SourceBar piece;
            piece.line = draft.bar.line;
            piece.beats = barBeats;
            // The bar's number comes from the address of draft inside drafts, so the loop variable
            // must remain a reference. All pieces of one source bar share its number and line.
            piece.number = static_cast<int>(&draft - drafts.data()) + 1;
            bars.push_back(piece);
        }
        Rational t;
        for (std::size_t i = 0; i < draft.bar.events.size(); ++i) {
            const Rational end = t + draft.durations[i];
            bool continued = false;
            while (t < end) {
                // Finds the piece that holds t; a t right on a boundary belongs to the next one.
                // With barBeats 2, a 3-beat note starting at beat 1 gives one beat in piece 0,
                // then t = 2 selects piece 1 for the other two. k stays in range because closeBar
                // has made sure that the durations fill the bar exactly.
                const std::size_t k = static_cast<std::size_t>(t.num / (t.den * barBeats));
                const Rational pieceEnd =
                    std::min(end, Rational{static_cast<i128>(k + 1) * barBeats, 1},
                             [](const Rational& a, const Rational& b) { return a < b; });
                Event event = draft.bar.events[i];
                // The notes are removed so that the sound is not struck again in the next piece.
                // heldOver tells this rest from one written in the source.
                if (continued) {
                    event.notes.clear();
                    event.heldOver = true;
                }
                bars[first + k].events.push_back(event);
                durations[k].push_back(pieceEnd - t);
                t = pieceEnd;
                continued = true;
            }
        }
        // Timing waits until the pieces are complete, because timeBar gives the last event of a
        // piece whatever remains up to its end.
        for (std::size_t k = 0; k < durations.size(); ++k) timeBar(bars[first + k], durations[k]);
    }
}

void SourceParser::parseVoice(const std::string& voice, const std::vector<Token>& tokens,
                              std::vector<DraftBar>& bars) {
    VoiceState v;
    v.beats = song_.beatsPerBar;
    v.meter = song_.meterText;
    for (const Token& token : tokens) {
        // The number of the bar being read, counting from 1. Broken bars are stored as well, so it
        // keeps matching the source after an error.
        const int number = static_cast<int>(bars.size()) + 1;
        if (token.meterChange) {
            changeMeter(voice, token, number, v);
            continue;
        }
        if (token.text == "|") {
            // The first mark only opens a bar; each later one closes a bar and opens the next. Two
            // marks in a row, as at the end of one line and the start of the next, enclose an
            // empty bar that closeBar drops.
            if (v.inBar) closeBar(voice, bars, v);
            v.inBar = true;
            continue;
        }
        if (!v.inBar) {
            problem(token.line,
                    "notes outside a bar: " + inQuotes(token.text) + " (write bars between | marks)", number,
                    voice);
            // Acts as if a bar had been opened, so that the notes that follow do not each raise
            // the same problem.
            v.inBar = true;
            v.barBroken = true;
            continue;
        }
        if (v.bar.line == 0) v.bar.line = token.line;
        if (!v.group) {
            v.groupNotes.clear();
            // Even a refused group is remembered as waiting, so the next token is still taken as
            // its duration and the pairing of groups and durations stays in step.
            if (!parseGroup(voice, number, token, v.groupNotes)) v.barBroken = true;
            v.group = &token;
            continue;
        }
        addDuration(voice, token, number, v);
        v.group = nullptr;
    }
    // The tokens ended inside a bar. A voice that ends with a mark has nothing pending and skips
    // this. A group without a duration is left for closeBar to report; otherwise the missing mark
    // is reported, and the bar is marked broken so that its sum is not reported too.
    if (v.group || !v.bar.events.empty() || v.barBroken) {
        const int number = static_cast<int>(bars.size()) + 1;
        if (!v.group && !v.barBroken) {
            problem(v.bar.line, "bar not closed with |", number, voice);
            v.barBroken = true;
        }
        closeBar(voice, bars, v);
    }
}

void SourceParser::closeBar(const std::string& voice, std::vector<DraftBar>& bars, VoiceState& v) {
    const int number = static_cast<int>(bars.size()) + 1;
    if (v.group) {
        problem(v.group->line, "note group " + inQuotes(v.group->text) + " has no duration", number, voice);
        v.group = nullptr;
        v.barBroken = true;
    }
    // A bar with no events and no error is only the space between two marks and is not stored.
    if (!v.bar.events.empty() || v.barBroken) {
        // The comparison is exact, so a beat written as three durations of 1/3 counts as 1 without
        // any tolerance.
        if (!v.barBroken && !(v.sum == Rational{v.beats, 1})) {
            problem(v.bar.line,
                    "durations add up to " + toString(v.sum) +
                        (v.sum == Rational{1, 1} ? " beat" : " beats") + "; meter " + v.meter + " needs " +
                        std::to_string(v.beats),
                    number, voice);
        }
        v.bar.beats = v.beats;
        bars.push_back(DraftBar{v.bar, v.durations, v.meter});
    }
    // Clears what belongs to one bar. The meter and its beats stay in force for the bars that
    // follow, until changeMeter sets others.
    v.bar = SourceBar{};
    v.durations.clear();
    v.sum = Rational{};
    v.barBroken = false;
}

// Checks a meter line found inside a voice. When it is refused, the previous meter stays in force
// and the reading goes on.
void SourceParser::changeMeter(const std::string& voice, const Token& token, int number, VoiceState& v) {
    int newBeats = 0, unit = 0;
    if (!parseMeter(token.text, newBeats, unit)) {
        problem(token.line, notAMeter(token.text), number, voice);
    } else if (unit != meterUnit_) {
        // The tempo counts beats of the header's unit; another unit would change its meaning.
        problem(token.line,
                "meter " + inQuotes(token.text) + " changes the beat unit of the header's meter " +
                    song_.meterText,
                number, voice);
    } else if (v.group || !v.bar.events.empty()) {
        problem(token.line, "a meter change must stand between bars", number, voice);
    } else {
        v.beats = newBeats;
        v.meter = token.text;
    }
}

void SourceParser::addDuration(const std::string& voice, const Token& token, int number, VoiceState& v) {
    Rational duration;
    // A zero duration must not get through: layOut places an event only while t is below its end,
    // so such a note would vanish from the score.
    if (!parseDuration(token.text, duration) || duration.num == 0) {
        problem(token.line,
                "duration " + inQuotes(token.text) + " of " + inQuotes(v.group->text) +
                    " is not a positive number of beats (1, 0.5, 3/2)",
                number, voice);
        v.barBroken = true;
        return;
    }
    Event event;
    event.notes = v.groupNotes;
    // Takes the line of the note group, since the duration may stand on a later line.
    event.line = v.group->line;
    v.bar.events.push_back(event);
    v.durations.push_back(duration);
    v.sum = v.sum + duration;
    if (!withinLimits(v.sum)) {
        problem(token.line, "durations too fine to add up", number, voice);
        v.barBroken = true;
        // Restarting from zero keeps the additions for the rest of this bar within the limits. The
        // wrong sum does no harm, as the bar is already marked broken.
        v.sum = Rational{};
    }
}

bool SourceParser::run(const std::string& text) {
    Sections sections;
    readSections(text, sections);
    if (!checkHeader()) return false;
    if (!sections.leadLine) problem(0, "missing voice section \"lead:\"");
    if (!sections.backingLine) problem(0, "missing voice section \"backing:\"");
    // Also stops on problems from readSections, such as an unknown field or a repeated section,
    // which checkHeader does not count.
    if (count_) return false;

    std::vector<DraftBar> lead, backing;
    if (!parseVoices(sections, lead, backing)) return false;

    int barBeats = 0;
    // gcd(0, n) is n, so starting from 0 works. Bars of 4 beats alone give 4; bars of 4 and 3 give
    // 1. The lead is enough, because parseVoices has made sure that the backing has the same
    // meters, bar by bar.
    for (const DraftBar& draft : lead) barBeats = std::gcd(barBeats, draft.bar.beats);
    song_.beatsPerBar = barBeats;
    // Uses the same rounding as barEnd in timeBar, so the gaps of every score bar add up to
    // exactly this length.
    song_.barUs = toUs(Rational{barBeats, 1});
    layOut(lead, barBeats, song_.lead);
    layOut(backing, barBeats, song_.backing);
    return true;
}

void SourceParser::readSections(const std::string& text, Sections& sections) {
    enum class Section { Header, Lead, Backing };
    Section section = Section::Header;
    std::istringstream in(text);
    std::string raw;
    // Counted before it is used, so the first line is 1 and 0 stays free to mean a missing
    // section.
    int lineNumber = 0;
    while (std::getline(in, raw)) {
        ++lineNumber;
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        // The comment goes first, so that the blanks in front of it are trimmed as well. A line
        // holding only a comment becomes empty and is skipped, but it has been counted.
        const std::string line = trim(stripComment(raw));
        if (line.empty()) continue;
        if (line == "lead:" || line == "backing:") {
            const bool lead = line == "lead:";
            // A reference to the line number of the section just met. A repeated section is
            // reported and then read on into the same token list.
            int& seen = lead ? sections.leadLine : sections.backingLine;
            if (seen)
                problem(lineNumber,
                        "second " + inQuotes(line) + " section (first on line " + std::to_string(seen) + ")");
            seen = lineNumber;
            section = lead ? Section::Lead : Section::Backing;
            continue;
        }
        if (section == Section::Header) {
            readHeaderLine(lineNumber, line);
            continue;
        }
        std::vector<Token>& tokens = section == Section::Lead ? sections.lead : sections.backing;
        // "meter: 4/4" on a line of its own inside a voice changes the meter from the next bar on.
        if (line.compare(0, 6, "meter:") == 0) {
            // The meter is stored unchecked, since its bar number is known only once parseVoice
            // gets to it.
            tokens.push_back({trim(line.substr(6)), lineNumber, true});
            continue;
        }
        tokenize(line, lineNumber, tokens);
    }
}

void SourceParser::readHeaderLine(int lineNumber, const std::string& line) {
    // Only the first colon splits, so a value may contain colons. Without a colon the key is empty
    // and the line is refused, so the last statement never works with npos.
    const std::size_t colon = line.find(':');
    const std::string key = colon == std::string::npos ? std::string() : trim(line.substr(0, colon));
    const bool keyOk =
        !key.empty() && std::all_of(key.begin(), key.end(), [](char c) { return c >= 'a' && c <= 'z'; });
    if (!keyOk) {
        problem(lineNumber,
                "expected \"field: value\" or a voice section (lead: or backing:), found " + inQuotes(line));
        return;
    }
    headerField(lineNumber, key, trim(line.substr(colon + 1)));
}

void SourceParser::tokenize(const std::string& line, int lineNumber, std::vector<Token>& tokens) {
    std::size_t i = 0;
    while (i < line.size()) {
        if (isBlank(line[i])) {
            ++i;
        } else if (line[i] == '|') {
            // A bar mark is a token of its own even without blanks around it: "|c1 1|" gives "|",
            // "c1", "1" and "|".
            tokens.push_back({"|", lineNumber});
            ++i;
        } else {
            std::size_t j = i;
            while (j < line.size() && !isBlank(line[j]) && line[j] != '|') ++j;
            tokens.push_back({line.substr(i, j - i), lineNumber});
            i = j;
        }
    }
}

bool SourceParser::parseVoices(const Sections& sections, std::vector<DraftBar>& lead,
                               std::vector<DraftBar>& backing) {
    // Both voices are read before the first stop, so problems in either are reported together.
    parseVoice("lead", sections.lead, lead);
    parseVoice("backing", sections.backing, backing);
    if (lead.empty()) problem(sections.leadLine, "the lead voice has no bars", 0, "lead");
    if (backing.empty()) problem(sections.backingLine, "the backing voice has no bars", 0, "backing");
    // Broken or missing bars would make the comparisons below report differences that are only
    // consequences.
    if (count_) return false;

    if (lead.size() != backing.size()) {
        const bool leadLonger = lead.size() > backing.size();
        const std::vector<DraftBar>& longer = leadLonger ? lead : backing;
        const std::size_t shorter = leadLonger ? backing.size() : lead.size();
        // Points at the first bar without a partner. With 8 lead bars and 7 backing bars that is
        // longer[7], reported as bar 8 of the lead.
        problem(longer[shorter].bar.line,
                "lead has " + std::to_string(lead.size()) + " bars, backing has " +
                    std::to_string(backing.size()) + ": this bar has no " + (leadLonger ? "backing" : "lead"),
                static_cast<int>(shorter) + 1, leadLonger ? "lead" : "backing");
    }
    checkMetersAgree(lead, backing);
    return count_ == 0;
}

void SourceParser::checkMetersAgree(const std::vector<DraftBar>& lead, const std::vector<DraftBar>& backing) {
    // Goes only as far as the shorter voice, since a difference in length has been reported
    // already.
    for (std::size_t i = 0; i < lead.size() && i < backing.size(); ++i) {
        if (lead[i].meter == backing[i].meter) continue;
        problem(backing[i].bar.line,
                "meter " + backing[i].meter + " here but " + lead[i].meter +
                    " in the lead: both voices change meter at the same bar",
                static_cast<int>(i) + 1, "backing");
        return;  // every later bar would differ too
    }
}

void appendVoice(std::string& out, const std::vector<SourceBar>& bars) {
    for (const SourceBar& bar : bars) {
        for (const Event& event : bar.events) {
            if (event.notes.empty()) {
                out += "<s</s><d" + formatMs(event.gapUs) + "</d></no>";
                continue;
            }
            for (std::size_t i = 0; i < event.notes.size(); ++i) {
                // Only the last note of a chord carries the time to the next event; the others get
                // 0 and so sound together. A chord c1+e1 lasting 500 ms is written as c1 with 0
                // and then e1 with 500.
                const long long gap = i + 1 == event.notes.size() ? event.gapUs : 0;
                out += "<s" + event.notes[i] + "</s><d" + formatMs(gap) + "</d></no>";
            }
        }
        out += "</nu";
    }
    out += "</part>";
}

// The records a voice must parse back to.
Voice expectedVoice(const std::vector<SourceBar>& bars) {
    // Has to mirror appendVoice record for record, including the zero gaps inside a chord. If one
    // of them changes without the other, compileSong refuses every song the change touches.
    Voice voice;
    for (const SourceBar& bar : bars) {
        Bar records;
        for (const Event& event : bar.events) {
            if (event.notes.empty()) records.push_back({{"s", ""}, {"d", formatMs(event.gapUs)}});
            for (std::size_t i = 0; i < event.notes.size(); ++i) {
                const long long gap = i + 1 == event.notes.size() ? event.gapUs : 0;
                records.push_back({{"s", event.notes[i]}, {"d", formatMs(gap)}});
            }
        }
        voice.push_back(records);
    }
    return voice;
}

}  // namespace

std::string formatMs(long long us) {
    std::string s = std::to_string(us / 1000);
    long long frac = us % 1000;
    if (frac == 0) return s;
    char buf[8];
    // Padding to three digits keeps the zeros after the point: 1050 has the fraction 50, written
    // "050" and trimmed to "1.05". 666667 gives "666.667" and 500000 gives plain "500". Expects a
    // value that is not negative.
    std::snprintf(buf, sizeof buf, "%03lld", frac);
    std::string digits = buf;
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
    return s + "." + digits;
}

bool parseSong(const std::string& sourceFile, const std::string& sourceText, Song& song,
               std::vector<Problem>& problems) {
    // The song starts afresh on each call, while new problems are added to those already in the
    // list. After a failure the song may be partly filled.
    song = Song{};
    song.sourceFile = sourceFile;
    SourceParser parser(sourceFile, song, problems);
    return parser.run(sourceText);
}

std::string scoreText(const Song& song) {
    // The length of one score bar comes first, then the lead, then the backing. The read-back in
    // compileSong relies on this order to tell the voices apart.
    std::string out = "<tou>" + formatMs(song.barUs) + "</tou>";
    appendVoice(out, song.lead);
    appendVoice(out, song.backing);
    return out;
}

bool compileSong(const std::string& sourceFile, const std::string& sourceText, std::string& scoreFile,
                 std::vector<Problem>& problems) {
    Song song;
    if (!parseSong(sourceFile, sourceText, song, problems)) return false;
    const std::string text = scoreText(song);
    std::string scrambled;
    std::size_t bad = 0;
    // bad receives the position of the byte that could not be scrambled, for the message.
    if (!scramble(text, scrambled, &bad)) {
        problems.push_back(
            {sourceFile, 0, 0, "", "score text cannot be scrambled at byte " + std::to_string(bad)});
        return false;
    }
    // Read the file back the way the game will, so that a score the game would misread never ships.
    const ParsedScore parsed = parseScoreFile(scrambled);
    // Compares every record of both voices, the bar count and the header's bar length with what
    // was meant to be written.
    if (parsed.leadBars != expectedVoice(song.lead) || parsed.backingBars != expectedVoice(song.backing) ||
        parsed.barCount != static_cast<int32_t>(song.lead.size()) ||
        parsed.headerText != formatMs(song.barUs)) {
        problems.push_back(
            {sourceFile, 0, 0, "", "internal error: the compiled score does not read back as written"});
        return false;
    }
    // Reached only after all checks have passed, so on failure the caller's scoreFile keeps its
    // old content.
    scoreFile = std::move(scrambled);
    return true;
}

}  // namespace scorec
