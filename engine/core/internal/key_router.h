// Computer and MIDI keys as fingers: a key press becomes a touch that begins on the widget the
// running screen names for the key, and its release the end of that touch, through the touch
// dispatcher, so a key does exactly what a finger on that widget does. Auto-repeat does nothing;
// several keys held at once are several fingers. Main thread only.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>

#include "engine/core/geometry.h"

namespace engine {

class Node;
class Scene;
class TouchDispatcher;

// Finger numbers of key touches start here, above those of mice, touch screens and scripts.
inline constexpr int kFirstKeyFinger = 10000;

// The gain of a MIDI note-on velocity (1 ... 127): (velocity / 127)^2, the 40 dB square law of the
// General MIDI level 2 and DLS instruments, so 127 is a finger's full gain and 64 sounds about half
// as loud. 0 and below give 0, above 127 gives 1.
float velocityGain(int velocity);

class KeyRouter {
public:
    explicit KeyRouter(TouchDispatcher& touches) : touches_(touches) {}

    // A computer key went down (`repeat`: an auto-repeat of a key already held) or up, by SDL key
    // name. Shift keys only change KeyPress::shift.
    void keyDown(Scene* scene, const std::string& key, bool repeat);
    void keyUp(const std::string& key);
    // A MIDI note-on with velocity > 0, and a note-off (or note-on with velocity 0).
    void noteOn(Scene* scene, int note, int velocity);
    void noteOff(int note);

    // A finger or the mouse came down: the computer keyboard is no longer in use.
    void touchBegan(Scene* scene);
    // `scene` starts running: its screens learn whether the computer keyboard is in use.
    void sceneStarted(Scene* scene);
    // The running scene stopped and its touches were dropped: keys held now do nothing until
    // they are let go and pressed again.
    void dropTouches();

    bool keyboardInUse() const { return keyboardInUse_; }
    std::size_t heldKeys() const { return keys_.size() + notes_.size(); }

private:
    struct Held {
        int finger = -1;  // -1: held but touching nothing
        std::weak_ptr<Node> node;
    };
    Held press(const std::shared_ptr<Node>& node, float gain);
    void release(Held& held);
    void setKeyboardInUse(Scene* scene, bool inUse);

    TouchDispatcher& touches_;
    std::map<std::string, Held> keys_;
    std::map<int, Held> notes_;
    std::set<std::string> shifts_;
    std::set<int> fingers_;
    bool keyboardInUse_ = false;
};

}  // namespace engine
