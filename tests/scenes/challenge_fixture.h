// Shared by the challenge screen tests: score texts made note by note, a package with extra score
// files, and the audio log read back.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/app/text_helpers.h"
#include "scene_harness.h"

namespace challenge {

// One note chunk of a score text: name and gap (milliseconds, as text).
inline std::string note(const std::string& name, const std::string& gap) {
    return "<s" + name + "</s><d" + gap + "</d></no>";
}

// A score text: header (bar length in ms), lead bars and backing bars, each bar a string of
// note() chunks.
inline std::string score(const std::string& header, const std::vector<std::string>& lead,
                         const std::vector<std::string>& backing) {
    std::string text = "<tou>" + header + "</tou>";
    for (const std::string& bar : lead) text += bar + "</nu>";
    text += "</part>";
    for (const std::string& bar : backing) text += bar + "</nu>";
    return text + "</part>";
}

// The score of the worked example: header 995; lead [c4/250 e4/250 g4/500] [c5m/0] and a lone
// ">" bar; backing [c3/1000] [rest/1000] and a lone ">" bar.
inline std::string workedExample() {
    return score("995", {note("c4", "250") + note("e4", "250") + note("g4", "500"), note("c5m", "0")},
                 {note("c3", "1000"), note("", "1000")});
}

// The real package (root pictures and fonts, or the folders named) plus score files of the test's
// own.
class Package {
public:
    explicit Package(const std::vector<std::string>& folders = {"", "fonts"}) : links_({}, folders) {}
    // Writes `plainScore` scrambled as the package file "gangxml/" + name.
    void addScore(const std::string& name, const std::string& plainScore) {
        std::string raw;
        if (!scramble(plainScore, raw)) raw.clear();
        writeFile("gangxml/" + name, raw);
    }
    void writeFile(const std::string& name, const std::string& bytes) {
        std::filesystem::path file = std::filesystem::path(links_.path()) / name;
        std::filesystem::create_directories(file.parent_path());
        std::filesystem::remove(file);
        std::ofstream(file, std::ios::binary) << bytes;
    }
    std::string path() const { return links_.path(); }

private:
    scenes::TestPackage links_;
};

struct AudioEvent {
    double t;
    std::string op, path;
};

// The audio log's requests, in order (the fields this test reads: t, op, path).
inline std::vector<AudioEvent> readAudioLog(const std::string& file) {
    std::vector<AudioEvent> events;
    std::ifstream in(file);
    std::string line;
    auto field = [&line](const std::string& key) {
        std::size_t at = line.find("\"" + key + "\":");
        if (at == std::string::npos) return std::string();
        at += key.size() + 3;
        while (at < line.size() && line[at] == ' ') ++at;
        if (line[at] == '"') {
            std::size_t end = line.find('"', at + 1);
            return line.substr(at + 1, end - at - 1);
        }
        std::size_t end = line.find_first_of(",}", at);
        return line.substr(at, end - at);
    };
    while (std::getline(in, line)) events.push_back({std::stod(field("t")), field("op"), field("path")});
    return events;
}

}  // namespace challenge
