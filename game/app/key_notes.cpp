// Key presses to notes, and releases to the dampers (see key_notes.h).
#include "game/app/key_notes.h"

#include "engine/engine.h"
#include "engine/services/sound/effect_player.h"
#include "game/app/settings.h"

// Each finger maps to at most one voice: a press releases the old note first and stores only a
// positive voice, so releasing after a failed play does nothing.
void KeyNotes::press(int finger, const std::string& path) {
    release(finger);
    int voice = engine::Engine::get().effects().play(path, false, 1.0f, 0.0f, 1.0f);
    if (voice > 0) voices_[finger] = voice;
}

void KeyNotes::release(int finger) {
    auto it = voices_.find(finger);
    if (it == voices_.end()) return;
    const int voice = it->second;
    voices_.erase(it);
    // The setting is read at release, so changing it affects notes already held.
    if (settings::current().dampers) engine::Engine::get().effects().damp(voice);
}
