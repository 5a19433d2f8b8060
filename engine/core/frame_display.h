// What a frame animation needs of the node it runs on: show one sprite frame. Pictures implement
// it; the animate() action finds it on its target, so actions never see the picture class.
#pragma once

#include <memory>

namespace engine {

struct SpriteFrame;

class FrameDisplay {
public:
    virtual ~FrameDisplay() = default;
    // Shows `frame` (null: nothing); the node's content size follows the frame.
    virtual void setSpriteFrame(std::shared_ptr<const SpriteFrame> frame) = 0;
    // The frame shown now, null when the node shows none.
    virtual const std::shared_ptr<const SpriteFrame>& spriteFrame() const = 0;
};

}  // namespace engine
