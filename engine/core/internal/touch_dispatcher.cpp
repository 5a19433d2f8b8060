// Touch routing: hit testing in drawing order, captures by finger, ended versus cancelled.
#include "engine/core/internal/touch_dispatcher.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/node.h"

namespace engine {

namespace {
// Collects, in drawing order, every node that could take a touch (or, for the wheel, every node).
// Invisible subtrees are skipped, so each collected node is visible with all its ancestors.
void collect(const std::shared_ptr<Node>& node, std::vector<std::shared_ptr<Node>>& out,
             bool touchableOnly = true) {
    if (!node->isVisible()) return;
    const auto& kids = node->children();
    std::size_t i = 0;
    for (; i < kids.size() && kids[i]->z() < 0; ++i) collect(kids[i], out, touchableOnly);
    if (!touchableOnly || node->takesTouches()) out.push_back(node);
    for (; i < kids.size(); ++i) collect(kids[i], out, touchableOnly);
}
}  // namespace

bool TouchDispatcher::offer(Node& node, const Touch& touch) {
    const float outer = pressGain_;
    pressGain_ = touch.gain;
    const bool taken = node.onTouchBegan(touch);
    pressGain_ = outer;
    return taken;
}

std::shared_ptr<Node> TouchDispatcher::topmostAt(Scene& scene, Vec2 point) {
    std::vector<std::shared_ptr<Node>> nodes;
    collect(scene.shared_from_this(), nodes);
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it)
        if ((*it)->hitTest(point) && (*it)->insideAncestorClips(point)) return *it;
    return nullptr;
}

std::shared_ptr<Node> TouchDispatcher::live(const Capture& capture) {
    std::shared_ptr<Node> node = capture.node.lock();
    if (!node) return nullptr;
    const Scene* scene = node->scene();
    if (!scene || !scene->isActive()) {
        node->onTouchDropped(capture.touch);
        return nullptr;
    }
    return node;
}

void TouchDispatcher::began(Scene* scene, int finger, Vec2 point) {
    if (captures_.count(finger)) cancelled(finger);
    if (!scene || !scene->isActive()) return;
    std::vector<std::shared_ptr<Node>> nodes;
    collect(scene->shared_from_this(), nodes);
    Touch touch{finger, point, point, point};
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
        Node& node = **it;
        if (!node.takesTouches() || !node.hitTest(point) || !node.insideAncestorClips(point)) continue;
        // The node may refuse (and an earlier handler may have changed the tree): ask the next.
        captures_[finger] = Capture{*it, touch};
        if (offer(node, touch)) return;
        captures_.erase(finger);
    }
}

void TouchDispatcher::wheel(Scene* scene, Vec2 point, float steps) {
    if (!scene || !scene->isActive() || !std::isfinite(steps) || steps == 0.0f) return;
    // No wheel turns further in one event; a bound keeps the nodes' arithmetic in range.
    steps = std::clamp(steps, -kMaxWheelSteps, kMaxWheelSteps);
    std::vector<std::shared_ptr<Node>> nodes;
    collect(scene->shared_from_this(), nodes, false);
    // A list's row buttons lie over the list: the wheel passes them by to the list itself.
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it)
        if ((*it)->hitTest(point) && (*it)->insideAncestorClips(point) && (*it)->onWheel(point, steps))
            return;
}

void TouchDispatcher::beganOn(const std::shared_ptr<Node>& node, int finger, Vec2 point, float gain) {
    if (captures_.count(finger)) cancelled(finger);
    if (!node || !node->isVisibleOnCanvas() || !node->takesTouches()) return;
    const Scene* scene = node->scene();
    if (!scene || !scene->isActive()) return;
    Touch touch{finger, point, point, point, gain};
    captures_[finger] = Capture{node, touch};
    if (!offer(*node, touch)) captures_.erase(finger);
}

void TouchDispatcher::moved(int finger, Vec2 point) {
    auto it = captures_.find(finger);
    if (it == captures_.end()) return;
    std::shared_ptr<Node> node = live(it->second);
    if (!node) {
        captures_.erase(it);
        return;
    }
    Touch& touch = it->second.touch;
    touch.previous = touch.point;
    touch.point = point;
    Touch copy = touch;
    node->onTouchMoved(copy);
}

void TouchDispatcher::ended(int finger, Vec2 point) {
    auto it = captures_.find(finger);
    if (it == captures_.end()) return;
    Capture capture = it->second;
    captures_.erase(it);
    std::shared_ptr<Node> node = live(capture);
    if (!node) return;
    capture.touch.previous = capture.touch.point;
    capture.touch.point = point;
    // Released over the node counts only while it is still visible and takes touches.
    if (node->isVisibleOnCanvas() && node->takesTouches() && node->hitTest(point) &&
        node->insideAncestorClips(point))
        node->onTouchEnded(capture.touch);
    else
        node->onTouchCancelled(capture.touch);
}

void TouchDispatcher::cancelled(int finger) {
    auto it = captures_.find(finger);
    if (it == captures_.end()) return;
    Capture capture = it->second;
    captures_.erase(it);
    if (std::shared_ptr<Node> node = live(capture)) node->onTouchCancelled(capture.touch);
}

}  // namespace engine
