// Builds the engine's services in dependency order and tears them down in reverse.
#include "engine/engine.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "engine/core/director.h"
#include "engine/core/log.h"
#include "engine/core/main_queue.h"
#include "engine/core/work_tracker.h"
#include "engine/services/net/http_client.h"
#include "engine/services/pictures/animation_cache.h"
#include "engine/services/pictures/font_renderer.h"
#include "engine/services/pictures/image_decoder.h"
#include "engine/services/pictures/sprite_frame_cache.h"
#include "engine/services/pictures/texture_cache.h"
#include "engine/services/sound/audio_log.h"
#include "engine/services/sound/effect_player.h"
#include "engine/services/sound/sound_device.h"
#include "engine/services/store/files.h"
#include "engine/services/store/key_value_store.h"

namespace engine {

namespace {
// Builds one set of services inside a Parts object and publishes the finished engine through this
// atomic pointer, which the static accessors read. The constructor wires the services to each
// other by reference or raw pointer, so each one must be made after those it uses. The destructor
// starts with the director, whose scenes may still use the other services, and works down to the
// log. Between the two, the accessors hand out references into Parts.
std::atomic<Engine*> g_engine{nullptr};
}

// Members stand in dependency order, so what the destructor's body leaves behind (images, fonts,
// work tracker, queue, files, log) is destroyed in reverse, with the log last.
struct Engine::Parts {
    std::unique_ptr<Log> log;
    std::unique_ptr<Files> files;
    std::string settingsFolder;
    std::unique_ptr<KeyValueStore> store;
    MainQueue mainQueue;
    WorkTracker work;
    std::unique_ptr<ImageDecoder> images;
    std::unique_ptr<FontRenderer> fonts;
    std::unique_ptr<TextureCache> textures;
    std::unique_ptr<SpriteFrameCache> spriteFrames;
    AnimationCache animations;
    std::unique_ptr<Director> director;
    std::unique_ptr<EffectPlayer> effects;
    std::unique_ptr<HttpClient> http;
};

Engine::Engine(EngineSetup setup) : parts_(std::make_unique<Parts>()) {
    Parts& p = *parts_;
    p.log = std::make_unique<Log>(setup.logFile);
    // Set before the other services are built, so the warning below already has a default log.
    setDefaultLog(p.log.get());
    std::string writable = setup.writableDir.empty() ? Files::defaultWritableDir() : setup.writableDir;
    p.files = std::make_unique<Files>(setup.packageDir, writable);
    // Warnings reach standard error as well as the log: said once, at start.
    if (!p.files->writableProblem().empty()) {
        logTagged(LogPriority::Warn, "engine",
                  "writable folder %s cannot be used (%s): the game runs but saves nothing",
                  p.files->writablePath().c_str(), p.files->writableProblem().c_str());
    }
    p.settingsFolder = setup.settingsDir.empty() ? p.files->writablePath() : setup.settingsDir;
    // back() needs a non-empty string, so writablePath() must not be empty when no settingsDir is
    // given. "saves" becomes "saves/"; "saves/" stays as it is.
    if (p.settingsFolder.back() != '/') p.settingsFolder += '/';
    // The file name is appended without a separator: writablePath() has to end in '/'.
    p.store = std::make_unique<KeyValueStore>(p.files->writablePath() + "store.sqlite", *p.log);
    // Must not be null, because the texture cache below is given the dereferenced decoder.
    p.images = std::move(setup.images);
    p.fonts = std::move(setup.fonts);
    p.textures = std::make_unique<TextureCache>(*p.files, *p.images, p.mainQueue, p.work);
    p.spriteFrames = std::make_unique<SpriteFrameCache>(*p.textures);
    p.director = std::make_unique<Director>(p.mainQueue);
    // The lambdas below keep this raw pointer, and the director is destroyed before the effect
    // player, so the player must not call them while it is being torn down.
    Director* director = p.director.get();
    std::unique_ptr<AudioLog> audioLog;
    if (!setup.audioLogFile.empty()) audioLog = std::make_unique<AudioLog>(setup.audioLogFile);
    p.effects = std::make_unique<EffectPlayer>(
        *p.files, std::move(setup.sound), [director] { return director->time(); }, std::move(audioLog),
        [director] { return director->pressGain(); });
    p.http = std::make_unique<HttpClient>(std::move(setup.http), p.mainQueue, p.work);
    HttpClient* http = p.http.get();
    // The raw client pointer stays good for the handler's whole life, since the destructor frees
    // the director before the client.
    p.director->setSceneSwitchHandler([http] { http->dropRequestsOfGoneOwners(); });
    // Published last, so get() cannot return this engine half built. A second engine made while
    // this one lives takes its place.
    g_engine.store(this);
}

Engine::~Engine() {
    Parts& p = *parts_;
    // Scenes go first (they may hold pictures and voices), then the workers, then the log.
    p.director.reset();
    p.http.reset();
    p.effects.reset();
    // A plain member, so it is emptied by hand to release its contents before the texture cache
    // goes.
    p.animations.clear();
    p.spriteFrames.reset();
    p.textures.reset();
    p.store.reset();  // flushes what the screens left pending
    // Completions still queued belong to screens that are gone: drop them unrun.
    p.mainQueue.discard();
    // Clears the pointer only if it still names this engine: if B was created after A, destroying
    // A leaves get() returning B.
    Engine* self = this;
    g_engine.compare_exchange_strong(self, nullptr);
    setDefaultLog(nullptr);
}

Engine& Engine::get() {
    // Loaded once, so the pointer tested is the pointer returned.
    Engine* engine = g_engine.load();
    if (!engine) {
        std::fprintf(stderr, "engine used before it was created\n");
        std::abort();
    }
    return *engine;
}

bool Engine::exists() {
    return g_engine.load() != nullptr;
}

// References from these accessors hold until the destructor resets the service behind them.
Log& Engine::log() {
    return *parts_->log;
}
Files& Engine::files() {
    return *parts_->files;
}
const std::string& Engine::settingsFolder() const {
    return parts_->settingsFolder;
}
KeyValueStore& Engine::store() {
    return *parts_->store;
}
MainQueue& Engine::mainQueue() {
    return parts_->mainQueue;
}
WorkTracker& Engine::work() {
    return parts_->work;
}
ImageDecoder& Engine::images() {
    return *parts_->images;
}
FontRenderer& Engine::fonts() {
    return *parts_->fonts;
}
TextureCache& Engine::textures() {
    return *parts_->textures;
}
SpriteFrameCache& Engine::spriteFrames() {
    return *parts_->spriteFrames;
}
AnimationCache& Engine::animations() {
    return parts_->animations;
}
EffectPlayer& Engine::effects() {
    return *parts_->effects;
}
HttpClient& Engine::http() {
    return *parts_->http;
}
Director& Engine::director() {
    return *parts_->director;
}

}  // namespace engine
