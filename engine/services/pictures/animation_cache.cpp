// Named frame animations.
#include "engine/services/pictures/animation_cache.h"

#include <utility>

namespace engine {

void AnimationCache::add(const std::string& name, std::shared_ptr<Animation> animation) {
    // A null animation is ignored and leaves an earlier entry of that name in place.
    if (animation) animations_[name] = std::move(animation);
}

std::shared_ptr<Animation> AnimationCache::find(const std::string& name) const {
    auto it = animations_.find(name);
    // An unknown name gives null and adds no entry.
    return it == animations_.end() ? nullptr : it->second;
}

}  // namespace engine
