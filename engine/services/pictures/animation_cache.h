// Frame animations stored by name, so one screen can make an animation and another run it. The
// engine context holds one (Engine::animations()). Main thread only.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/core/animation.h"

namespace engine {

class AnimationCache {
public:
    // Stores `animation` under `name`, replacing an earlier one of that name.
    void add(const std::string& name, std::shared_ptr<Animation> animation);
    std::shared_ptr<Animation> find(const std::string& name) const;
    void remove(const std::string& name) { animations_.erase(name); }
    void clear() { animations_.clear(); }

private:
    std::map<std::string, std::shared_ptr<Animation>> animations_;
};

}  // namespace engine
