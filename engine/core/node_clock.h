// The clock of a node that has been paused (Node::pause): the engine time its subtree's actions and
// timers run on. The director advances it by each frame's dt while it is not paused. Main thread.
#pragma once

namespace engine {

struct NodeClock {
    double time = 0.0;  // seconds, on the engine clock's scale
    bool paused = false;
};

}  // namespace engine
