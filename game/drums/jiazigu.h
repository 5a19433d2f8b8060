// The drum kit screen: fourteen pads (drums, cymbals and the ride's bell zone) that play their
// drum sample and pulse when a touch starts on them, and a back button to the main menu. No timers,
// no state.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/core/node.h"

// One pad of the kit, in the order the pads are added (later pads lie on top).
struct DrumPad {
    const char* picture;
    float x, y;
    float scale;
    int tag;
    const char* sample;  // file name under "jzg/"
    int pulseTag;        // the pad that pulses when this one is struck
};

// The fourteen pads in adding order; the last is the ride's bell zone, laid over the ride.
extern const DrumPad kDrumPads[14];

// The computer key and the General MIDI percussion note of each pad, by the pad's tag.
struct DrumKey {
    int tag;
    const char* key;  // SDL key name
    int midiNote;
};
extern const DrumKey kDrumKeys[14];

class Jiazigu : public engine::Layer {
public:
    static std::shared_ptr<Jiazigu> create();
    static std::shared_ptr<engine::Scene> createScene();

    Jiazigu();
    bool init();

    // Plays "jzg/" + `name` once as a fire-and-forget effect. Main thread.
    void yinxiang(std::string name);
    // Pulses the child tagged `tag`: scale to 1.1 over 0.05 s, then back to 1.0 over 0.05 s.
    void dongzuo(int tag);

    // One computer key per pad (Space: the bass drum), Escape the back button; MIDI notes of the
    // General MIDI drum map play their pad.
    std::shared_ptr<engine::Node> keyTarget(const engine::KeyPress& press) override;
    std::shared_ptr<engine::Node> noteTarget(int midiNote) override;
    // Each pad's key letter is shown while a computer keyboard is in use.
    void onKeyboardInUse(bool inUse) override;

private:
    engine::Size visibleSize;
    std::shared_ptr<engine::Node> backButton;
    std::vector<std::shared_ptr<engine::Node>> keyLetters;
};
