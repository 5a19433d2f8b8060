// The lane table, the note-to-key rule, the judgement bands and the key layout (see play_rules.h).
#include "game/challenge/play_rules.h"

namespace play_rules {

std::optional<Lane> laneOf(const std::string& noteName) {
    if (noteName.empty()) return std::nullopt;
    // Expects the bare note name: the ".mp3" of a node name would itself supply an "m" and make
    // every note raised.
    const bool raised = noteName.find('m') != std::string::npos;
    switch (noteName[0]) {
        case 'c':
            return raised ? Lane{"drop1b.png", 280} : Lane{"drop1.png", 200};
        case 'd':
            return raised ? Lane{"drop2b.png", 430} : Lane{"drop2.png", 350};
        case 'e':
            // nullopt and Lane share no common type, so one arm is spelled out as an optional.
            return raised ? std::nullopt : std::optional<Lane>(Lane{"drop3.png", 500});
        case 'f':
            return raised ? Lane{"drop4b.png", 730} : Lane{"drop4.png", 650};
        case 'g':
            return raised ? Lane{"drop5b.png", 880} : Lane{"drop5.png", 800};
        case 'a':
            return raised ? Lane{"drop6b.png", 1030} : Lane{"drop6.png", 950};
        case 'b':
            return raised ? std::nullopt : std::optional<Lane>(Lane{"drop7.png", 1100});
        default:
            return std::nullopt;
    }
}

std::string keyOfNote(const std::string& nodeName) {
    if (nodeName.empty()) return std::string();
    std::string key(1, nodeName[0]);
    // "m.m" can only match where an "m" stands right before ".mp3", so the extension's own "m"
    // does not count as raised.
    if (nodeName.find("m.m") != std::string::npos && nodeName.size() > 2) key += nodeName[2];
    return key;
}

Judgement judgeHeight(float y) {
    if (y < 270.0f) return Judgement::Late;
    // Written as a negated range so that NaN, which also passes the test above, ends as Early. Of
    // the rest, 345 and 275 come out Good, 360 Early.
    if (!(y >= 270.0f && y <= 350.0f)) return Judgement::Early;
    if (y >= kPerfectLowY && y <= kPerfectHighY) return Judgement::Perfect;
    return Judgement::Good;
}

const char* judgementPicture(Judgement judgement) {
    switch (judgement) {
        case Judgement::Early:
            return "BingGo_2.png";
        case Judgement::Good:
            return "BingGo_1.png";
        case Judgement::Perfect:
            return "BingGo_3.png";
        case Judgement::Late:
            return "BingGo_4.png";
    }
    // Reached only by a value outside the four enumerators.
    return "BingGo_1.png";
}

const std::vector<KeyPlace>& keyboard() {
    // Built once on the first call, so the returned reference stays valid for later callers.
    static const std::vector<KeyPlace> keys = [] {
        const char* const white[7] = {"c", "d", "e", "f", "g", "a", "b"};
        const char* const black[7] = {nullptr, "cm", "dm", nullptr, "fm", "gm", "am"};
        std::vector<KeyPlace> list;
        for (int j = 0; j < 7; ++j) {
            list.push_back({white[j], false, 150.0f * j + 115, 2, 2.55f, 1.17f, 100});
            // Black key j straddles the left edge of white key j: "cm" (j = 1) is at x = 192, "d"
            // at 265. c and f have none there. Depth 102 keeps it over the white keys.
            if (black[j]) list.push_back({black[j], true, 150.0f * j + 42, 120, 1.4f, 0.44f, 102});
        }
        return list;
    }();
    return keys;
}

}  // namespace play_rules
