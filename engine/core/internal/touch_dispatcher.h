// Sends fingers to widgets: a finger that comes down goes to the topmost visible node under it
// that takes touches, which keeps it until it ends. The dispatcher holds that node weakly, so a
// node destroyed or removed while touched is never called again. Main thread only.
#pragma once

#include <map>
#include <memory>

#include "engine/core/geometry.h"
#include "engine/core/touch.h"

namespace engine {

class Node;
class Scene;

class TouchDispatcher {
public:
    // Finger events in canvas points, for the nodes of `scene` (ignored when it is null or not
    // active). A finger that comes down again without having ended first ends as cancelled.
    void began(Scene* scene, int finger, Vec2 point);
    void moved(int finger, Vec2 point);
    void ended(int finger, Vec2 point);
    void cancelled(int finger);
    // A mouse wheel turned over `point` of `scene`: offered to the nodes under it, topmost first
    // (those that take touches or not, within their ancestors' clips), until one scrolls. Steps
    // beyond ±kMaxWheelSteps count as that many; a step that is not finite does nothing.
    static void wheel(Scene* scene, Vec2 point, float steps);
    static constexpr float kMaxWheelSteps = 100.0f;
    // A finger that comes down on `node` itself, whatever lies above it (a computer or MIDI key
    // playing a widget): the node takes it as a touch at `point` when it is visible, takes touches
    // and is part of an active scene. It ends through ended() or cancelled() like any finger.
    void beganOn(const std::shared_ptr<Node>& node, int finger, Vec2 point, float gain = 1.0f);

    // The gain of the touch whose began handler is running now (1 outside one; see Touch::gain).
    float pressGain() const { return pressGain_; }

    // Forgets every finger without telling anyone (the scene they were on has stopped).
    void dropAll() { captures_.clear(); }
    std::size_t activeFingers() const { return captures_.size(); }

    // The node a touch at `point` would go to: the last one drawn (z, then adding order, children
    // above their parent) among the visible nodes that take touches and contain the point, where no
    // ancestor's clipBox() leaves the point out.
    static std::shared_ptr<Node> topmostAt(Scene& scene, Vec2 point);

private:
    struct Capture {
        std::weak_ptr<Node> node;
        Touch touch;
    };
    // The captured node if it is still alive and part of an active scene. A node that is alive but
    // out of the running scene is told that the touch is dropped, and null is returned.
    static std::shared_ptr<Node> live(const Capture& capture);
    // Asks `node` to take a new touch, with pressGain() giving the touch's gain meanwhile.
    bool offer(Node& node, const Touch& touch);
    std::map<int, Capture> captures_;
    float pressGain_ = 1.0f;
};

}  // namespace engine
