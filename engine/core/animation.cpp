// Frame animations: the frame list, the time per frame and the number of loops.
#include "engine/core/animation.h"

#include <cmath>
#include <utility>

namespace engine {

std::shared_ptr<Animation> Animation::create(std::vector<std::shared_ptr<const SpriteFrame>> frames,
                                             double delayPerFrame, int loops) {
    auto animation = std::make_shared<Animation>();
    for (auto& f : frames)
        if (f) animation->frames_.push_back(std::move(f));
    animation->delayPerFrame_ = std::isfinite(delayPerFrame) && delayPerFrame > 0 ? delayPerFrame : 0.0;
    animation->loops_ = loops > 0 ? loops : 1;
    return animation;
}

double Animation::duration() const {
    return double(frames_.size()) * delayPerFrame_ * loops_;
}

}  // namespace engine
