// The standard MIDI file reader: a header chunk, then track chunks of delta-timed events.
#include "engine/services/midi/midi_file.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace engine {

namespace {

// A tick beyond this is refused long before any sum could overflow (a delta is at most 2^28).
constexpr std::int64_t kMaxTick = std::int64_t{1} << 40;
// Counted in bytes; a longer name is cut, not refused.
constexpr std::size_t kMaxTrackName = 64;

// Both numbers are passed to every pattern, and printf ignores the ones it has no conversion for.
// Conversions must be of the ll size, and text past 159 characters is cut.
std::string format(const char* pattern, long long a, long long b = 0) {
    char text[160];
    std::snprintf(text, sizeof text, pattern, a, b);
    return text;
}

// The caller checks that the bytes exist; at most four fit the result. 07 A1 20 gives 500000.
std::uint32_t bigEndian(const unsigned char* p, int bytes) {
    std::uint32_t value = 0;
    for (int k = 0; k < bytes; ++k) value = (value << 8) | p[k];
    return value;
}

// Reads the events of one track chunk.
class TrackReader {
public:
    // One reader serves one track chunk, so position, running status and sounding notes start
    // afresh for each track, while song, tempos and meters collect from all of them.
    TrackReader(const unsigned char* data, std::size_t size, int track, MidiSong& song,
                const MidiLimits& limits, std::vector<MidiTempo>& tempos,
                std::vector<MidiTimeSignature>& meters)
        : data_(data),
          size_(size),
          track_(track),
          song_(song),
          limits_(limits),
          tempos_(tempos),
          meters_(meters) {}

    // Each round reads a delta, adds it to the absolute tick and handles one event. On false, the
    // song keeps what was read so far.
    bool read(std::string& error) {
        std::int64_t tick = 0;
        int running = 0;
        while (pos_ < size_) {
            std::uint32_t delta = 0;
            if (!quantity(delta, error)) return false;
            tick += delta;
            if (tick > kMaxTick) return fail(error, "is too long (ticks beyond 2^40)");
            if (pos_ >= size_) return truncated(error);
            int status = data_[pos_];
            // A set high bit marks a status byte. Without one, the byte is left unread as the
            // first data byte of a message that repeats the last channel status: after 90 3C 40,
            // the bytes 60 3C 00 mean 96 ticks later, 90 3C 00, which ends the note.
            if (status & 0x80) {
                ++pos_;
            } else if (running) {
                status = running;
            } else {
                return fail(error, format("has a data byte without a status byte (at byte %lld)", pos_));
            }
            if (status < 0xF0) {
                // Meta and system exclusive events do not touch the running status, so a data byte
                // after them continues the last channel message.
                running = status;
                if (!channelMessage(status, tick, error)) return false;
            } else if (status == 0xFF) {
                bool endOfTrack = false;
                if (!metaEvent(tick, endOfTrack, error)) return false;
                // Leaves before endTick_ is set below, which is why metaEvent() sets it itself.
                // Bytes after the end-of-track event are ignored.
                if (endOfTrack) break;
            } else if (status == 0xF0 || status == 0xF7) {
                std::uint32_t length = 0;
                if (!quantity(length, error)) return false;
                // Compared with what remains rather than by adding to pos_, so a large length
                // cannot overflow.
                if (length > size_ - pos_) return truncated(error);
                pos_ += length;
            } else {
                return fail(error, format("has a system message 0x%llX, which a file cannot hold", status));
            }
            endTick_ = tick;
        }
        // Notes never released last until the track's end, which an end-of-track event may place
        // later than the last note.
        for (const auto& entry : sounding_) song_.notes[entry.second].endTick = endTick_;
        song_.endTick = std::max(song_.endTick, endTick_);
        return true;
    }

private:
    bool fail(std::string& error, const std::string& what) {
        error = format("track %lld ", track_ + 1) + what;
        return false;
    }
    bool truncated(std::string& error) { return fail(error, "ends inside an event"); }

    // A variable-length quantity: at most four bytes of seven bits.
    bool quantity(std::uint32_t& value, std::string& error) {
        // The high bit says another byte follows: 81 48 gives 1 * 128 + 72 = 200. Four bytes reach
        // at most 2^28 - 1.
        value = 0;
        for (int k = 0; k < 4; ++k) {
            if (pos_ >= size_) return truncated(error);
            const unsigned char byte = data_[pos_++];
            value = (value << 7) | (byte & 0x7F);
            if (!(byte & 0x80)) return true;
        }
        return fail(error, format("has a number longer than four bytes (at byte %lld)", pos_));
    }

    bool channelMessage(int status, std::int64_t tick, std::string& error) {
        const int kind = status >> 4;
        // Kinds 0xC and 0xD carry one data byte, the other channel messages two.
        const int length = (kind == 0xC || kind == 0xD) ? 1 : 2;
        if (length > static_cast<long long>(size_ - pos_)) return truncated(error);
        const int first = data_[pos_], second = length == 2 ? data_[pos_ + 1] : 0;
        if ((first | second) & 0x80)
            return fail(error, format("has a status byte where a data byte belongs (at byte %lld)", pos_));
        pos_ += length;
        const int channel = status & 0x0F;
        // Unique per channel and pitch: channel 2, pitch 60 gives 316.
        const int key = channel * 128 + first;
        // A note-on with velocity 0 counts as a note-off. A release with no sounding note is
        // ignored.
        if (kind == 0x8 || (kind == 0x9 && second == 0)) {
            const auto held = sounding_.find(key);
            if (held != sounding_.end()) {
                song_.notes[held->second].endTick = tick;
                sounding_.erase(held);
            }
        } else if (kind == 0x9) {
            // A note struck again while it sounds ends there: one key cannot sound twice.
            const auto held = sounding_.find(key);
            if (held != sounding_.end()) song_.notes[held->second].endTick = tick;
            if (song_.notes.size() >= limits_.maxNotes)
                return fail(error, format("takes the song past %lld notes", (long long)limits_.maxNotes));
            MidiNote note;
            note.track = track_;
            note.channel = channel;
            note.pitch = first;
            note.velocity = second;
            note.startTick = note.endTick = tick;
            // An index, not a pointer, because push_back may move the notes; the current size is
            // where the new note lands.
            sounding_[key] = song_.notes.size();
            song_.notes.push_back(note);
            ++song_.tracks[track_].notes;
        }
        // Other kinds change nothing here, but their data bytes are already consumed, so reading
        // stays in step.
        return true;
    }

    bool metaEvent(std::int64_t tick, bool& endOfTrack, std::string& error) {
        if (pos_ >= size_) return truncated(error);
        const int type = data_[pos_++];
        std::uint32_t length = 0;
        if (!quantity(length, error)) return false;
        if (length > size_ - pos_) return truncated(error);
        const unsigned char* body = data_ + pos_;
        // Moved past the body before the type is examined, so events that are unknown, too short
        // or out of range are skipped whole.
        pos_ += length;
        if (type == 0x2F) {
            endOfTrack = true;
            endTick_ = tick;
        } else if (type == 0x51 && length >= 3) {
            const std::int64_t micros = bigEndian(body, 3);
            // A tempo of zero would make time stand still, so it is dropped and the previous tempo
            // goes on.
            if (micros > 0) {
                if (tempos_.size() >= limits_.maxMetaEvents) return fail(error, "has too many tempo changes");
                tempos_.push_back({tick, micros});
            }
        } else if (type == 0x58 && length >= 2) {
            // The second byte is the denominator's power of two: 6 and 3 mean 6/8. Exponents above
            // 6, past a denominator of 64, are ignored.
            if (body[0] > 0 && body[1] <= 6) {
                if (meters_.size() >= limits_.maxMetaEvents)
                    return fail(error, "has too many time signatures");
                meters_.push_back({tick, body[0], 1 << body[1]});
            }
        } else if (type == 0x03 && !namedYet_) {
            // The first name event wins, even when it is empty.
            namedYet_ = true;
            song_.tracks[track_].name.assign(reinterpret_cast<const char*>(body),
                                             std::min<std::size_t>(length, kMaxTrackName));
        }
        return true;
    }

    const unsigned char* data_;
    std::size_t size_;
    // Never exceeds size_, so size_ - pos_ cannot wrap around.
    std::size_t pos_ = 0;
    int track_;
    MidiSong& song_;
    const MidiLimits& limits_;
    std::vector<MidiTempo>& tempos_;
    std::vector<MidiTimeSignature>& meters_;
    // The indexes hold while tracks are read because notes are only appended; sorting waits until
    // every reader is done.
    std::map<int, std::size_t> sounding_;  // channel * 128 + pitch -> the note in song_.notes
    std::int64_t endTick_ = 0;
    bool namedYet_ = false;
};

// Sorted by tick, the last entry of a tick kept, and an entry at tick 0 (`first` when none is).
template <typename Entry>
void settle(std::vector<Entry>& entries, const Entry& first) {
    // Stability keeps reading order within a tick, so the later entry wins: ticks 0, 480, 480 keep
    // the first and the third.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.tick < b.tick; });
    std::vector<Entry> kept;
    for (const Entry& e : entries) {
        if (!kept.empty() && kept.back().tick == e.tick)
            kept.back() = e;
        else
            kept.push_back(e);
    }
    // Gives later lookups a value from the very start: if the first change is at tick 480, `first`
    // covers the ticks before it.
    if (kept.empty() || kept.front().tick != 0) kept.insert(kept.begin(), first);
    entries = std::move(kept);
}

}  // namespace

double MidiSong::secondsAt(std::int64_t tick) const {
    double seconds = 0;
    std::int64_t from = 0, micros = 500000;
    for (const MidiTempo& t : tempos) {
        if (t.tick >= tick) break;
        seconds += static_cast<double>(t.tick - from) * static_cast<double>(micros) / 1e6 / ticksPerQuarter;
        from = t.tick;
        micros = t.microsPerQuarter;
    }
    return seconds + static_cast<double>(tick - from) * static_cast<double>(micros) / 1e6 / ticksPerQuarter;
}

// Use the song only when this returns true: it is cleared first, and a failure can leave it partly
// filled.
bool readMidiFile(const std::string& bytes, MidiSong& song, std::string& error, const MidiLimits& limits) {
    song = MidiSong{};
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    if (size > limits.maxBytes) {
        error = format("the file is larger than %lld MiB", (long long)(limits.maxBytes >> 20));
        return false;
    }
    if (size < 8 || bytes.compare(0, 4, "MThd") != 0) {
        error = "not a standard MIDI file (it does not start with MThd)";
        return false;
    }
    const std::uint32_t headerLength = bigEndian(data + 4, 4);
    // Six bytes hold the three fields read below. A longer header is accepted and its extra bytes
    // skipped.
    if (headerLength < 6 || headerLength > size - 8) {
        error = "the file ends inside its header";
        return false;
    }
    song.format = static_cast<int>(bigEndian(data + 8, 2));
    const int trackCount = static_cast<int>(bigEndian(data + 10, 2));
    const std::uint32_t division = bigEndian(data + 12, 2);
    if (song.format == 2) {
        error = "format 2 MIDI files (independent patterns) cannot be imported, only formats 0 and 1";
        return false;
    }
    if (song.format > 2) {
        error = format("unknown MIDI file format %lld", song.format);
        return false;
    }
    // The top bit marks SMPTE timing; otherwise the value is ticks per quarter note.
    if (division & 0x8000) {
        error = "the file counts time in SMPTE frames; only ticks per quarter note can be imported";
        return false;
    }
    if (division == 0) {
        error = "the file's header gives 0 ticks per quarter note";
        return false;
    }
    if (trackCount == 0) {
        error = "the file has no tracks";
        return false;
    }
    // Checked before the header's count sizes the track list.
    if (trackCount > limits.maxTracks) {
        error = format("the file has %lld tracks, more than %lld", trackCount, limits.maxTracks);
        return false;
    }
    song.ticksPerQuarter = static_cast<int>(division);
    song.tracks.resize(trackCount);
    std::vector<MidiTempo> tempos;
    std::vector<MidiTimeSignature> meters;
    std::size_t pos = 8 + headerLength;
    int track = 0;
    // Counts track chunks only, so other chunks do not use up a track number, and whatever follows
    // the last track is not looked at.
    while (track < trackCount) {
        if (size - pos < 8) {
            error = format("the file ends after %lld of its %lld tracks", track, trackCount);
            return false;
        }
        const std::uint32_t length = bigEndian(data + pos + 4, 4);
        const bool isTrack = bytes.compare(pos, 4, "MTrk") == 0;
        // The check above leaves at least 8 bytes, so this subtraction cannot wrap, and pos stays
        // within the file after each chunk.
        if (length > size - pos - 8) {
            error = isTrack ? format("track %lld's length (%lld bytes) runs past the end of the file",
                                     track + 1, length)
                            : "a chunk's length runs past the end of the file";
            return false;
        }
        // Chunks of other types are skipped by their length, as the format asks.
        if (isTrack) {
            TrackReader reader(data + pos + 8, length, track, song, limits, tempos, meters);
            if (!reader.read(error)) return false;
            ++track;
        }
        pos += 8 + static_cast<std::size_t>(length);
    }
    // Waits for all tracks, because a change found in one track applies to the whole song.
    settle(tempos, MidiTempo{});
    settle(meters, MidiTimeSignature{});
    song.tempos = std::move(tempos);
    song.meters = std::move(meters);
    // Orders notes by start, then pitch; equal ones keep their reading order.
    std::stable_sort(song.notes.begin(), song.notes.end(), [](const MidiNote& a, const MidiNote& b) {
        return a.startTick != b.startTick ? a.startTick < b.startTick : a.pitch < b.pitch;
    });
    // Needs the settled tempos in place, so this limit is tested last, when the song is already
    // filled.
    if (song.secondsAt(song.endTick) > limits.maxSeconds) {
        error = format("the song lasts more than %lld seconds", static_cast<long long>(limits.maxSeconds));
        return false;
    }
    return true;
}

}  // namespace engine
