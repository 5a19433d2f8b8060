// A frame animation: sprite frames shown one after another on a node that can show them (see
// frame_display.h), run by the animate() action. Main thread only.
#pragma once

#include <memory>
#include <vector>

namespace engine {

struct SpriteFrame;

class Animation {
public:
    // Null frames are left out; a delay that is not a positive number counts as 0, loops below 1 as 1.
    static std::shared_ptr<Animation> create(std::vector<std::shared_ptr<const SpriteFrame>> frames,
                                             double delayPerFrame, int loops = 1);
    const std::vector<std::shared_ptr<const SpriteFrame>>& frames() const { return frames_; }
    double delayPerFrame() const { return delayPerFrame_; }
    int loops() const { return loops_; }
    // frames * delay * loops, in seconds.
    double duration() const;

private:
    std::vector<std::shared_ptr<const SpriteFrame>> frames_;
    double delayPerFrame_ = 0.0;
    int loops_ = 1;
};

}  // namespace engine
