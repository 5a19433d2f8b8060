// Writes small standard MIDI files for the tests: tracks of timed events, written with or without
// running status, note-offs as note-off messages or as note-ons of velocity 0.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace miditest {

// Builds standard MIDI files as byte strings. A Track gathers events at absolute ticks, in
// whatever order they are added, and its adding methods return the track so that calls can be
// chained. chunk() then sorts the events, turns ticks into the gaps the format stores and adds the
// end marker, and file() puts a header before the chunks. Values are not checked, so a test can
// also build files that a reader has to refuse.
inline std::string quantity(std::uint32_t value) {
    // The last byte holds the low seven bits with the top bit clear; the bytes put before it have
    // the top bit set, meaning more follow. 480 becomes 0x83 0x60, and 0 still gives one zero
    // byte.
    std::string bytes(1, static_cast<char>(value & 0x7F));
    while (value >>= 7) bytes.insert(bytes.begin(), static_cast<char>((value & 0x7F) | 0x80));
    return bytes;
}

// Bytes from numbers (string literals stop at a zero byte).
inline std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out += static_cast<char>(v);
    return out;
}

inline std::string bigEndian(std::uint32_t value, int bytes) {
    std::string out;
    // Highest byte first, and bits above the given width are dropped: 500000 in 3 bytes is 07 A1
    // 20.
    for (int k = bytes - 1; k >= 0; --k) out += static_cast<char>((value >> (8 * k)) & 0xFF);
    return out;
}

struct Track {
    // Kept in the order added, with ticks counted from the start of the track.
    std::vector<std::pair<std::int64_t, std::string>> events;  // tick, message bytes
    // Read by chunk(), so it can be set at any time before the file is built.
    bool runningStatus = false;
    // Read by note() as each note is added; setting it later does not change the notes already
    // there.
    bool offAsZeroVelocity = false;

    Track& raw(std::int64_t tick, const std::string& bytes) {
        events.push_back({tick, bytes});
        return *this;
    }
    // Adds two events, the note-on and its note-off. The length must be above zero, because
    // chunk() puts an off before an on at the same tick. Channels count from 0.
    Track& note(std::int64_t tick, std::int64_t length, int pitch, int channel = 0, int velocity = 80) {
        raw(tick, std::string{static_cast<char>(0x90 | channel), static_cast<char>(pitch),
                              static_cast<char>(velocity)});
        const int off = offAsZeroVelocity ? 0x90 : 0x80;
        // The closing zero velocity is what makes the 0x90 form a note-off.
        return raw(tick + length, std::string{static_cast<char>(off | channel), static_cast<char>(pitch), 0});
    }
    Track& meta(std::int64_t tick, int type, const std::string& body) {
        return raw(tick, std::string{'\xFF', static_cast<char>(type)} + quantity(body.size()) + body);
    }
    Track& tempo(std::int64_t tick, std::uint32_t microsPerQuarter) {
        // The tempo event carries exactly three bytes, so the largest value is 0xFFFFFF
        // microseconds.
        return meta(tick, 0x51, bigEndian(microsPerQuarter, 3));
    }
    Track& meter(std::int64_t tick, int beats, int unitPower) {
        return meta(tick, 0x58, std::string{static_cast<char>(beats), static_cast<char>(unitPower), 24, 8});
    }
    Track& name(const std::string& text) { return meta(0, 0x03, text); }

    // The chunk: events in tick order (note-offs before note-ons at one tick), then end of track.
    std::string chunk() const {
        // Works on a copy, so the track stays as it was and can be written more than once.
        auto sorted = events;
        // The sort must be stable: events at one tick, such as a track name and a tempo at 0, keep
        // the order they were added in.
        std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
            const bool offA =
                (a.second[0] & 0xF0) == 0x80 || ((a.second[0] & 0xF0) == 0x90 && a.second[2] == 0);
            const bool offB =
                (b.second[0] & 0xF0) == 0x80 || ((b.second[0] & 0xF0) == 0x90 && b.second[2] == 0);
            // When a chord is struck again on the tick where it ends, the old note-offs must come
            // first, or they would silence the new notes.
            return a.first != b.first ? a.first < b.first : offA > offB;
        });
        std::string body;
        std::int64_t at = 0;
        int status = 0;
        for (const auto& [tick, bytes] : sorted) {
            body += quantity(static_cast<std::uint32_t>(tick - at));
            at = tick;
            // Plain char may be signed, and 0x90 would then compare as a negative number.
            const int first = static_cast<unsigned char>(bytes[0]);
            if (runningStatus && first < 0xF0 && first == status) {
                body += bytes.substr(1);
            } else {
                body += bytes;
                status = first < 0xF0 ? first : status;
            }
        }
        // Written as a list of values because a string literal would end at the first zero byte.
        body += std::string{0, '\xFF', 0x2F, 0};
        // The length counts the end marker too, but not the eight bytes of chunk name and length.
        return "MTrk" + bigEndian(body.size(), 4) + body;
    }
};

inline std::string header(int format, int tracks, int division) {
    return "MThd" + bigEndian(6, 4) + bigEndian(format, 2) + bigEndian(tracks, 2) + bigEndian(division, 2);
}

inline std::string file(int format, int ticksPerQuarter, const std::vector<Track>& tracks) {
    // The count comes from the list itself, so it agrees with the chunks that follow.
    std::string bytes = header(format, static_cast<int>(tracks.size()), ticksPerQuarter);
    for (const Track& t : tracks) bytes += t.chunk();
    return bytes;
}

}  // namespace miditest
