// The settings file: read with jsoncpp, written whole through a temporary file (see settings.h).
#include "game/app/settings.h"

#include <jsoncpp/json/reader.h>
#include <jsoncpp/json/writer.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

#include "engine/core/log.h"
#include "engine/engine.h"
#include "engine/services/sound/effect_player.h"
#include "engine/services/store/files.h"

namespace settings {

namespace {

// Holds the settings in two forms: the typed values the game reads, and the whole JSON document
// they came from. Loading resets both, fills them through the parser when the file can be read,
// and passes the volume on. A change updates the values and the sound first, then lays its two
// members over the document and writes that out. Loading has to come before the first change, or
// the file would be rewritten without the members this game does not know.
constexpr const char* kFileName = "settings.json";

// The volume in here stays within 0 to 100, since reading and changing both clamp it.
Settings g_current;
// The file as last read or written: members this game does not know ride along when it is written.
Json::Value g_document(Json::objectValue);

// Without an engine there is no effect player to set, so the call does nothing.
void applyVolume() {
    if (engine::Engine::exists())
        engine::Engine::get().effects().setMasterGain(volumeGain(g_current.volumePercent));
}

// The settings in `text`, or false when it is not a JSON object whose known members have their types.
bool parse(const std::string& text, Settings& out, Json::Value& document, std::string& error) {
    Json::CharReaderBuilder builder;
    // Comments in the file are not collected, so the next write drops them.
    builder["collectComments"] = false;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    if (!reader->parse(text.data(), text.data() + text.size(), &root, &error)) return false;
    if (!root.isObject()) {
        error = "not a JSON object";
        return false;
    }
    // Results gather in locals and reach the caller only at the end, so a refused text changes
    // neither output. A member that is absent keeps its default.
    Settings read;
    if (root.isMember("dampers")) {
        if (!root["dampers"].isBool()) {
            error = "\"dampers\" is not true or false";
            return false;
        }
        read.dampers = root["dampers"].asBool();
    }
    if (root.isMember("volume")) {
        // A value such as 50.5 or one too large for an int refuses the whole file, while 250
        // passes and is clamped to 100.
        if (!root["volume"].isInt()) {
            error = "\"volume\" is not a whole number";
            return false;
        }
        read.volumePercent = std::clamp(root["volume"].asInt(), 0, 100);
    }
    out = read;
    document = root;
    return true;
}

}  // namespace

const Settings& current() {
    return g_current;
}

std::string filePath() {
    return engine::Engine::get().settingsFolder() + kFileName;
}

float volumeGain(int percent) {
    float share = static_cast<float>(std::clamp(percent, 0, 100)) / 100.0f;
    return share * share;
}

void load() {
    g_current = Settings{};
    g_document = Json::Value(Json::objectValue);
    const std::string path = filePath();
    std::string text, error;
    if (engine::readWholeFile(path, text)) {
        if (!parse(text, g_current, g_document, error)) {
            g_current = Settings{};
            g_document = Json::Value(Json::objectValue);
            logTagged(engine::LogPriority::Warn, "settings", "%s is damaged (%s): the defaults are used",
                      path.c_str(), error.c_str());
        }
    }
    // Runs on every path, so the defaults reach the effect player too.
    applyVolume();
}

bool change(const Settings& changed) {
    g_current = changed;
    g_current.volumePercent = std::clamp(g_current.volumePercent, 0, 100);
    applyVolume();
    g_document["dampers"] = g_current.dampers;
    g_document["volume"] = g_current.volumePercent;
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "  ";
    const std::string text = Json::writeString(builder, g_document) + "\n";
    const std::string path = filePath();
    std::error_code ec;
    // The error code is not looked at; whether the change was saved is decided by the write below.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    std::string error;
    bool written = engine::replaceFile(
        path,
        [&](const std::string& temporary) {
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            out << text;
            // Closing flushes the buffered text, so the stream is tested only afterwards; a full
            // disk may not show before that.
            out.close();
            return static_cast<bool>(out);
        },
        error);
    if (!written) {
        logTagged(engine::LogPriority::Warn, "settings", "cannot write %s: %s", path.c_str(),
                  error.empty() ? "write failed" : error.c_str());
    }
    return written;
}

}  // namespace settings
