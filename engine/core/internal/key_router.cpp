// Key presses turned into touches on the widgets the running screen names for them.
#include "engine/core/internal/key_router.h"

#include <algorithm>
#include <vector>

#include "engine/core/internal/touch_dispatcher.h"
#include "engine/core/node.h"
#include "engine/core/touch.h"

namespace engine {

namespace {

bool isShift(const std::string& key) {
    return key == "Left Shift" || key == "Right Shift";
}

// The screens of a scene, topmost first.
std::vector<std::shared_ptr<Layer>> layers(Scene* scene) {
    std::vector<std::shared_ptr<Layer>> out;
    if (!scene || !scene->isActive()) return out;
    const auto& kids = scene->children();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it)
        if (auto layer = std::dynamic_pointer_cast<Layer>(*it)) out.push_back(layer);
    return out;
}

Vec2 centreOf(const Node& node) {
    Rect box = node.canvasBox();
    return {(box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2};
}

}  // namespace

float velocityGain(int velocity) {
    const float v = static_cast<float>(std::clamp(velocity, 0, 127)) / 127.0f;
    return v * v;
}

KeyRouter::Held KeyRouter::press(const std::shared_ptr<Node>& node, float gain) {
    Held held;
    if (!node) return held;
    int finger = kFirstKeyFinger;
    while (fingers_.count(finger)) ++finger;
    fingers_.insert(finger);
    held.finger = finger;
    held.node = node;
    touches_.beganOn(node, finger, centreOf(*node), gain);
    return held;
}

void KeyRouter::release(Held& held) {
    if (held.finger < 0) return;
    fingers_.erase(held.finger);
    // The touch ends where the widget is now: a key still on screen gets its release, one that
    // has moved away (a scrolled strip) gets it as a finger lifted elsewhere would.
    if (auto node = held.node.lock())
        touches_.ended(held.finger, centreOf(*node));
    else
        touches_.cancelled(held.finger);
    held.finger = -1;
}

void KeyRouter::keyDown(Scene* scene, const std::string& key, bool repeat) {
    if (repeat || key.empty() || keys_.count(key)) return;
    if (isShift(key)) {
        shifts_.insert(key);
        keys_[key] = Held{};
        return;
    }
    setKeyboardInUse(scene, true);
    KeyPress pressed{key, !shifts_.empty()};
    std::shared_ptr<Node> target;
    for (const auto& layer : layers(scene))
        if ((target = layer->keyTarget(pressed))) break;
    keys_[key] = press(target, 1.0f);
}

void KeyRouter::keyUp(const std::string& key) {
    auto it = keys_.find(key);
    if (it == keys_.end()) return;
    shifts_.erase(key);
    Held held = it->second;
    keys_.erase(it);
    release(held);
}

void KeyRouter::noteOn(Scene* scene, int note, int velocity) {
    if (velocity <= 0) {
        noteOff(note);
        return;
    }
    // A second note-on of a held note (two devices, or a lost note-off) starts it afresh.
    noteOff(note);
    std::shared_ptr<Node> target;
    for (const auto& layer : layers(scene))
        if ((target = layer->noteTarget(note))) break;
    notes_[note] = press(target, velocityGain(velocity));
}

void KeyRouter::noteOff(int note) {
    auto it = notes_.find(note);
    if (it == notes_.end()) return;
    Held held = it->second;
    notes_.erase(it);
    release(held);
}

void KeyRouter::touchBegan(Scene* scene) {
    setKeyboardInUse(scene, false);
}

void KeyRouter::sceneStarted(Scene* scene) {
    for (const auto& layer : layers(scene)) layer->onKeyboardInUse(keyboardInUse_);
}

void KeyRouter::dropTouches() {
    for (auto& key : keys_) key.second.finger = -1;
    for (auto& note : notes_) note.second.finger = -1;
    fingers_.clear();
}

void KeyRouter::setKeyboardInUse(Scene* scene, bool inUse) {
    if (keyboardInUse_ == inUse) return;
    keyboardInUse_ = inUse;
    for (const auto& layer : layers(scene)) layer->onKeyboardInUse(inUse);
}

}  // namespace engine
