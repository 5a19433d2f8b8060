// The one way every screen of the game is made: a layer factory (allocate with every field zero,
// run the build step, drop the object if the build fails) and a scene factory that wraps the layer
// in a new, empty engine scene. Screens never hold pointers to one another.
#pragma once

#include <memory>
#include <new>

#include "engine/core/director.h"
#include "engine/core/node.h"
#include "engine/engine.h"

// Builds a screen layer: value-initialised (every field zero or empty), then `init()`. Null when
// the allocation or the build step fails.
template <class Screen>
std::shared_ptr<Screen> createScreenLayer() {
    std::shared_ptr<Screen> layer(new (std::nothrow) Screen());
    if (!layer) return nullptr;
    if (!layer->init()) return nullptr;
    return layer;
}

// A new engine scene of the engine's director holding a freshly built screen layer as its only
// child, so that what the build starts (a spinner's turn, a bar clock) counts from the build. A
// failed build leaves the scene empty; nothing above checks.
template <class Screen>
std::shared_ptr<engine::Scene> createScreenScene() {
    auto scene = engine::Scene::create(engine::Engine::get().director());
    if (auto layer = Screen::create()) scene->addChild(layer);
    return scene;
}
