// The splash screen: the splash picture and a turning spinner while 27 pictures load into the
// texture cache; 9.0 s after the last of them it replaces itself with the main menu, or at once on
// a touch or a key once they are all in.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/node.h"

namespace engine {
class PictureData;
}

class LoadingScene : public engine::Layer {
public:
    static std::shared_ptr<LoadingScene> create();
    static std::shared_ptr<engine::Scene> createScene();

    LoadingScene();
    // Adds the splash and the spinner, then starts the loads.
    bool init();

    // Starts the 27 asynchronous texture loads.
    void loading();
    // One completion (main thread); the picture is ignored. A failed load counts too, so the
    // splash always leaves.
    void loadingCallback(const std::shared_ptr<engine::PictureData>& sender);
    // Replaces the running screen with a new main menu.
    void tomain();

    // Once every picture is in, the whole splash takes a touch (and any key, as a touch on it), and
    // a touch's start goes to the menu: a player who does not want to wait need not.
    bool takesTouches() const override;
    bool onTouchBegan(const engine::Touch& touch) override;
    std::shared_ptr<engine::Node> keyTarget(const engine::KeyPress& press) override;

    int32_t loadedCountForTest() const { return loadedCount; }

private:
    int32_t loadedCount = 0;
};

// The pictures the splash loads, in order (the play scene, song list and keyboards find them in
// the cache later): 27 of them.
inline constexpr int kPreloadedPictureCount = 27;
extern const char* const kPreloadedPictures[kPreloadedPictureCount];
