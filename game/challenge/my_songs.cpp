// Importing a player's MIDI file into the my-songs list, and where that list's files live.
#include "game/challenge/my_songs.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "engine/core/log.h"
#include "engine/services/midi/midi_file.h"
#include "engine/services/store/files.h"
#include "game/challenge/song_list.h"
#include "game/challenge/song_source.h"

namespace {

// Turns one MIDI file into a playable entry of the player's list, and picks for each list whether
// its text and scores come from the writable folder or the package. importMySong works in memory
// first: it parses the file, settles a free name and file stem, converts, and compiles. Only then
// does it write the score, the source and the list, in that order. A step that fails ends the
// import with a notice for the player.
bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::vector<std::string> namesOf(const std::string& listText) {
    std::vector<std::string> names;
    for (const SongLine& song : parseSongList(listText)) names.push_back(song.name);
    return names;
}

}  // namespace

namespace {

// The parts are joined as plain text, so the writable path must end in its own separator;
// kMySongsFolder brings the one before `file`.
std::string mySongsPath(const engine::Files& files, const std::string& file) {
    return files.writablePath() + kMySongsFolder + file;
}

}  // namespace

std::string songListText(const engine::Files& files, const std::string& listFile) {
    return files.read(listFile == kMySongsList ? mySongsPath(files, kMySongsList) : listFile);
}

std::string songScorePath(const engine::Files& files, const std::string& listFile, const std::string& file) {
    if (listFile != kMySongsList) return scoreFilePath(file);
    // The list is the player's to edit: a line naming anything but a score file reads nothing.
    return scorec::isScoreFileName(file) ? mySongsPath(files, file) : std::string();
}

std::string unclashedName(const std::string& name, const std::vector<std::string>& taken,
                          const std::vector<std::string>& sameList) {
    // Names in `taken` clash only when equal. Within `sameList` a shared ending is enough, in
    // either direction: "Moon" clashes with "Blue Moon", and "Blue Moon" with "Moon".
    auto clashes = [&](const std::string& candidate) {
        if (std::find(taken.begin(), taken.end(), candidate) != taken.end()) return true;
        return std::any_of(sameList.begin(), sameList.end(), [&](const std::string& other) {
            return endsWith(other, candidate) || endsWith(candidate, other);
        });
    };
    std::string candidate = name;
    // The number goes on the original name, not on the last try: with "Moon" and "Moon 2" both
    // taken, the result is "Moon 3", not "Moon 2 3".
    for (int n = 2; clashes(candidate); ++n) candidate = name + " " + std::to_string(n);
    return candidate;
}

MySongImport importMySong(const engine::Files& files, const std::string& midiPath, int track,
                          const std::string& shownName) {
    MySongImport result;
    const std::string shownFile =
        shownName.empty() ? std::filesystem::path(midiPath).filename().string() : shownName;
    // Fills the notice and returns a copy of `result` with `imported` still false, so every early
    // exit below is a single return.
    auto refuse = [&](const std::string& why) {
        result.notice = "不能导入 " + cleanSongName(shownFile) + "：" + why;
        logDebug("import %s refused: %s", midiPath.c_str(), why.c_str());
        return result;
    };
    if (files.writablePath().empty() || !files.writableProblem().empty()) return refuse("存档文件夹不能写入");
    std::string bytes;
    if (!engine::readWholeFile(midiPath, bytes)) return refuse("文件读不出来");
    engine::MidiSong midi;
    std::string error;
    if (!engine::readMidiFile(bytes, midi, error)) return refuse(error);

    // The names in use: every song of the five package lists and of this one.
    const std::string listPath = mySongsPath(files, kMySongsList);
    std::string listText;
    // The outcome is not checked, so a list that does not exist yet does not stop the first
    // import. The text is kept, because the whole list is written again at the end.
    engine::readWholeFile(listPath, listText);
    const std::vector<std::string> mine = namesOf(listText);
    std::vector<std::string> taken = mine;
    for (const std::string& list : songListFiles())
        for (const std::string& name : namesOf(files.read(list))) taken.push_back(name);

    const std::string folder = files.writablePath() + kMySongsFolder;
    MidiImportOptions options;
    options.track = track;
    options.name = !midi.tracks.front().name.empty() ? midi.tracks.front().name
                                                     : std::filesystem::path(shownFile).stem().string();
    options.origin = shownFile + ", imported by the player";
    std::string stem = cleanFileStem(std::filesystem::path(midiPath).stem().string());
    // Keeps an earlier import's score from being overwritten: when etude.xml exists, a second
    // etude.mid becomes etude_2, then etude_3.
    for (int n = 2; std::filesystem::exists(folder + stem + ".xml"); ++n)
        stem = cleanFileStem(std::filesystem::path(midiPath).stem().string()) + "_" + std::to_string(n);
    options.fileStem = stem;
    // The name is settled first, so that the source holds the name the list shows.
    options.name = unclashedName(cleanSongName(options.name), taken, mine);
    MidiImport song;
    if (!importMidiSong(midi, options, song, error)) return refuse(error);

    std::string score;
    std::vector<scorec::Problem> problems;
    // Compiling comes before any write, so a source that fails leaves no files behind; the player
    // sees just the first problem.
    if (!scorec::compileSong(song.file, song.source, score, problems)) return refuse(problems.front().text());

    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::string sourcePath = folder + stem + ".song";
    if (ec || !files.writeWritable(folder + song.file, score) ||
        !files.writeWritable(sourcePath, song.source)) {
        std::filesystem::remove(folder + song.file, ec);
        return refuse("存档文件夹不能写入");
    }
    const std::string line = formatSongLine({song.file, song.name, song.level});
    // A list whose last line lacks its line break would otherwise run that song and the new one
    // together.
    if (!listText.empty() && listText.back() != '\n') listText += '\n';
    // Written last, so the list never names a song whose files are not yet there.
    if (!files.writeWritable(listPath, listText + line)) {
        std::filesystem::remove(folder + song.file, ec);
        std::filesystem::remove(sourcePath, ec);
        return refuse("存档文件夹不能写入");
    }
    for (const std::string& said : song.report) logDebug("import %s: %s", midiPath.c_str(), said.c_str());

    result.imported = true;
    char notice[512];
    std::snprintf(notice, sizeof notice, "已导入《%s》：%d 小节，%s，旋律第 %d 音轨", song.name.c_str(),
                  song.bars, song.level.c_str(), song.leadTrack);
    result.notice = notice;
    if (song.movedNotes > 0) {
        std::snprintf(notice, sizeof notice, "，%d 个音符对齐节拍（平均 %.0f、最多 %.0f 毫秒）",
                      song.movedNotes, song.meanShiftMs, song.maxShiftMs);
        result.notice += notice;
    }
    // Moved only now, since both notices above still read `song`.
    result.song = std::move(song);
    return result;
}
