// The play scene's pause overlay: a shade over the standing run that takes every touch meant for
// what lies under it, and a panel with the resume, restart and back-to-the-song-list buttons.
// Main thread only.
#pragma once

#include <functional>
#include <memory>

#include "engine/core/node.h"

// Names of the overlay and its buttons in the tree dump.
inline constexpr const char* kPauseOverlayName = "pauseOverlay";
inline constexpr const char* kResumeButtonName = "resumeButton";
inline constexpr const char* kRestartButtonName = "restartButton";
inline constexpr const char* kListButtonName = "listButton";

struct PauseChoices {
    std::function<void()> resume, restart, toList;
};

// The overlay, covering the 1280 x 720 canvas; each button calls its choice on click.
std::shared_ptr<engine::Node> makePauseOverlay(PauseChoices choices);
