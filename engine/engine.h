// The engine context: every service of the engine layer, made once by the host (or by a test)
// and reachable through Engine::get() from the widgets (engine/ui), the game and the host, never
// from core, the services or a backend: a service is handed what it needs when it is made.
// Services are created in dependency order and destroyed in reverse.
#pragma once

#include <memory>
#include <string>

namespace engine {

class Director;
class EffectPlayer;
class Files;
class FontRenderer;
class HttpClient;
class HttpTransport;
class ImageDecoder;
class KeyValueStore;
class Log;
class MainQueue;
class SoundDevice;
class SpriteFrameCache;
class AnimationCache;
class TextureCache;
class WorkTracker;

struct EngineSetup {
    std::string packageDir = "assets";
    std::string writableDir;   // empty: Files::defaultWritableDir()
    std::string logFile;       // empty: log kept in memory only
    std::string audioLogFile;  // empty: no audio log
    std::string settingsDir;   // where the player's settings are kept; empty: the writable folder
    std::unique_ptr<ImageDecoder> images;
    std::unique_ptr<FontRenderer> fonts;
    std::unique_ptr<SoundDevice> sound;
    std::unique_ptr<HttpTransport> http;  // null: every HTTP request fails
};

class Engine {
public:
    explicit Engine(EngineSetup setup);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine of this process. Only valid while one exists.
    static Engine& get();
    static bool exists();

    Log& log();
    Files& files();
    // The folder of the player's settings, ending in '/' (EngineSetup::settingsDir, else the
    // writable folder); it may not exist yet.
    const std::string& settingsFolder() const;
    // The key-value store, "store.sqlite" in the writable folder.
    KeyValueStore& store();
    // Work handed to the main thread (texture loads, HTTP responses), run at the start of each frame.
    MainQueue& mainQueue();
    WorkTracker& work();
    ImageDecoder& images();
    FontRenderer& fonts();
    TextureCache& textures();
    SpriteFrameCache& spriteFrames();
    AnimationCache& animations();
    EffectPlayer& effects();
    HttpClient& http();
    Director& director();

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

}  // namespace engine
