// The rules of a challenge run that do not need a screen: the fall and its timing, the lanes and
// note pictures, the key a falling note belongs to, and how the height of a tapped note is judged.
// Shared by the play scene and the perfect-player tool. Plain functions, any thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace play_rules {

// Seconds from the play scene's build to the first bar (the count-in).
inline constexpr double kCountIn = 4.0;
// A lead note falls from kSpawnY to kEndY (canvas points) in kFallSeconds, in a straight line.
inline constexpr double kFallSeconds = 2.0;
inline constexpr float kSpawnY = 720.0f;
inline constexpr float kEndY = 184.0f;
// A backing note sounds this long after it starts: when a lead note that started with it crosses
// the middle of the perfect band (720 - 268 x 1.53 = 309.96).
inline constexpr double kBackingDelay = 1.53;
// From the bar-clock call after the last bar to the result screen.
inline constexpr double kEndDelay = 2.0;
// The perfect band: a tapped note whose centre is at y = 280 ... 340 (bounds included).
inline constexpr float kPerfectLowY = 280.0f;
inline constexpr float kPerfectHighY = 340.0f;
inline constexpr float kPerfectMiddleY = (kPerfectLowY + kPerfectHighY) / 2;
// Depth of falling notes.
inline constexpr int kNoteDepth = 300;

// The wait before a voice's next note: the gap "d" (milliseconds, single precision) / 1000. The
// division is done in double precision: 200 ms in float seconds is 0.2000000030, which would miss
// the frame at 0.2 s and make every such note one frame late. Negative or NaN waits count as 0 in
// the engine.
inline double gapSeconds(float gapMs) {
    return static_cast<double>(gapMs) / 1000.0;
}

// Where a lead note falls: its picture and lane x.
struct Lane {
    const char* picture;
    float x;
};

// The lane of a note name "s": by its first letter, raised when the name holds an "m" anywhere;
// the octave plays no part. Nothing for an empty name, another letter, or a raised e or b: such a
// note is skipped like a rest.
std::optional<Lane> laneOf(const std::string& noteName);

// The key a falling note belongs to, from its node name (the note name followed by ".mp3"): the
// first character, followed by the third when the name holds "m.m" ("c4m.mp3" -> "cm",
// "c4.mp3" -> "c", "cm.mp3" -> "c." which matches no key).
std::string keyOfNote(const std::string& nodeName);

enum class Judgement { Early, Good, Perfect, Late };

// Judges the height y of a note's centre at the tap, in single precision: below 270 late; outside
// 270 ... 350 early; in the perfect band perfect; otherwise good (all bounds included).
Judgement judgeHeight(float y);

// The judgement's picture: early "BingGo_2.png", good "BingGo_1.png", perfect "BingGo_3.png",
// late "BingGo_4.png".
const char* judgementPicture(Judgement judgement);

// The seven white and five black keys of the one-octave keyboard: name and placement.
struct KeyPlace {
    std::string name;
    bool black;
    float x, y;            // lower-left corner, canvas points
    float scaleX, scaleY;  // of the key picture
    int depth;
};
// White key j (0 ... 6) and black key j (1, 2, 4, 5, 6), in the order the scene adds them: white
// 0, white 1, black 1, white 2, black 2, white 3, white 4, black 4, ...
const std::vector<KeyPlace>& keyboard();

}  // namespace play_rules
