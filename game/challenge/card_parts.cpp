// Rectangles, labels and the card frame (see card_parts.h).
#include "game/challenge/card_parts.h"

#include "engine/services/pictures/texture_cache.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/picture.h"

// Builds cards from tinted boxes, pictures and labels placed on a 1280 x 720 canvas. Each box
// reuses one white 4 x 4 picture, created on first use, and gets its size from scaling and its
// colour from tinting. The card stacks its parts from back to front, so the order of adding
// matters: shade, opaque fill, panel, plate, title, close button.
std::shared_ptr<engine::Picture> solidBox(float w, float h, float x, float y, unsigned char r,
                                          unsigned char g, unsigned char b) {
    static const std::shared_ptr<engine::PictureData> white = [] {
        engine::Image image;
        image.width = image.height = 4;
        image.rgba.assign(4 * 4 * 4, 255);
        return engine::PictureData::create("solid-white", std::move(image));
    }();
    auto box = engine::Picture::create(white);
    box->setAnchorPoint({0, 0});
    box->setPosition(x, y);
    // The scale is relative to the 4-pixel picture: a width of 1280 gives 320.
    box->setScale(w / 4, h / 4);
    box->setColor({r, g, b, 255});
    return box;
}

std::shared_ptr<engine::Label> addLabel(engine::Node& parent, const std::string& text, float size, float x,
                                        float y, engine::Color color) {
    auto label = engine::Label::create(text, "", size);
    label->setTextColor(color);
    label->setPosition(x, y);
    parent.addChild(label);
    return label;
}

// The card must already be owned by a shared_ptr, because the close button takes a weak pointer
// from it. A panel, plate or button that cannot be created is left out; the title is added
// regardless.
void buildCard(engine::Picture& card, const std::string& title, float titleSize, const char* closeName) {
    card.setTakesTouches(true);
    auto shade = solidBox(1280, 720, 0, 0, 0, 0, 0);
    // Replaces the box's opaque black with a tint of alpha 215, about 84 %, so the screen below
    // shows through darkly.
    shade->setColor({10, 5, 40, 215});
    card.addChild(shade);
    // The panel's own picture is see-through: an opaque fill keeps the screen under it from showing.
    card.addChild(solidBox(900, 470, 190, 125, 38, 28, 96));
    if (auto panel = engine::Picture::create("MusicListBg.png")) {
        panel->setPosition(640, 360);
        panel->setScale(1.45f, 0.95f);
        card.addChild(panel);
    }
    if (auto plate = engine::Picture::create("pop_ge_ming.png")) {
        plate->setPosition(640, 590);
        plate->setScale(1.4f, 1.1f);
        card.addChild(plate);
    }
    addLabel(card, title, titleSize, 640, 590);
    if (auto close = engine::Button::create("back2.png", "back22.png")) {
        close->setName(closeName);
        close->setPosition(1010, 580);
        // The card holds the button and the button holds this handler, so a strong pointer here
        // would form a cycle and keep the card alive after it is closed.
        std::weak_ptr<engine::Node> shown = card.shared_from_this();
        close->setClickHandler([shown](engine::Button&) {
            if (auto node = shown.lock()) node->removeFromParent();
        });
        card.addChild(close);
    }
}
