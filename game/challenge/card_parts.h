// The parts the challenge's cards are made of (the practice sheet and a song's history, laid over
// the song list, and the result's timing chart): plain rectangles, labels, and a card's frame with
// its title and close button. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "engine/core/geometry.h"

namespace engine {
class Label;
class Node;
class Picture;
}  // namespace engine

// A plain rectangle of colour (r, g, b), w x h points, its lower-left corner at (x, y).
std::shared_ptr<engine::Picture> solidBox(float w, float h, float x, float y, unsigned char r,
                                          unsigned char g, unsigned char b);

// A label in the default font, centred at (x, y), added to `parent`.
std::shared_ptr<engine::Label> addLabel(engine::Node& parent, const std::string& text, float size, float x,
                                        float y, engine::Color color = {255, 255, 255, 255});

// Makes `card` (a node over the whole canvas) a card: it takes every touch from the screen under
// it, which it dims, and shows a framed panel, the title plate with `title`, and a close button named
// `closeName` that takes the card off its parent.
void buildCard(engine::Picture& card, const std::string& title, float titleSize, const char* closeName);
