// Nodes: drawing order (depth, then adding order), transforms and canvas boxes, lookup, pictures,
// labels, atlas frames and the tree dump.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/actions.h"
#include "engine/core/main_queue.h"
#include "engine/core/work_tracker.h"
#include "engine/services/pictures/animation_cache.h"
#include "engine/services/pictures/sprite_frame_cache.h"
#include "engine/services/pictures/texture_cache.h"
#include "engine/services/store/files.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/picture.h"
#include "engine_test_fakes.h"

using namespace engine;
using enginetest::blank;
using enginetest::FakeRenderer;

namespace {

// Compares corners, lower-left then upper-right, with a small tolerance because scaling and
// rotation leave rounding errors in floats.
void expectRect(const Rect& r, float x0, float y0, float x1, float y1) {
    EXPECT_NEAR(r.x0, x0, 1e-3);
    EXPECT_NEAR(r.y0, y0, 1e-3);
    EXPECT_NEAR(r.x1, x1, 1e-3);
    EXPECT_NEAR(r.y1, y1, 1e-3);
}

TEST(Node, ChildrenKeepDepthThenAddingOrderAndDrawThatWay) {
    enginetest::Stage stage;
    FakeRenderer renderer;
    auto root = Node::create();
    stage.scene->addChild(root);
    // Width identifies each picture in the draw calls.
    struct Kid {
        int width;
        int z;
    };
    // Sorted by depth this gives 2 and 5 at -1, 1 and 4 at 0, 3 and 6 at 5. Picture 7, added last
    // at depth 1, goes between 4 and 3, which is the order expected below.
    for (Kid k : {Kid{1, 0}, Kid{2, -1}, Kid{3, 5}, Kid{4, 0}, Kid{5, -1}, Kid{6, 5}}) {
        root->addChild(Picture::create(blank(k.width, 1)), k.z);
    }
    auto parentPicture = Picture::create(blank(7, 1));
    parentPicture->addChild(Picture::create(blank(8, 1)), -2);  // behind its parent
    parentPicture->addChild(Picture::create(blank(9, 1)));      // above its parent
    root->addChild(parentPicture, 1);

    std::vector<int> order;
    for (const auto& child : root->children()) order.push_back(int(child->contentSize().width));
    EXPECT_EQ(order, (std::vector<int>{2, 5, 1, 4, 7, 3, 6}));

    // A child moved to another depth keeps its adding order among the children of that depth.
    root->children()[0]->setZ(5);
    // Picture 2 was added before 3 and 6, so at depth 5 it stands ahead of them instead of going
    // to the end.
    order.clear();
    for (const auto& child : root->children()) order.push_back(int(child->contentSize().width));
    EXPECT_EQ(order, (std::vector<int>{5, 1, 4, 7, 2, 3, 6}));
    // Several children share the tag -1; the lookup returns the first in drawing order, now
    // picture 5.
    EXPECT_EQ(root->childByTag(-1), root->children()[0]);  // tags default to -1

    // Index 1 is picture 1 only after the move above. Hiding it drops it from the draw calls,
    // while 8 and 9 appear around their parent 7, one below and one above it.
    root->children()[1]->setVisible(false);  // picture 1 disappears
    renderer.beginFrame({});
    stage.scene->visit(renderer, Affine{});
    std::vector<int> drawn;
    for (const auto& d : renderer.draws) drawn.push_back(d.width);
    EXPECT_EQ(drawn, (std::vector<int>{5, 4, 8, 7, 9, 2, 3, 6}));
}

TEST(Node, TransformsGiveCanvasBoxesAndClockwiseRotation) {
    auto picture = Picture::create(blank(100, 50));
    picture->setPosition(200, 100);
    expectRect(picture->canvasBox(), 150, 75, 250, 125);  // centred by default

    // Scaling works around the anchor, here the centre: the width becomes 200, so x runs 100 to
    // 300, and the height 25, so y runs 87.5 to 112.5.
    picture->setScale(2.0f, 0.5f);
    expectRect(picture->canvasBox(), 100, 87.5f, 300, 112.5f);

    picture->setScale(1.0f);
    // A quarter turn swaps the sides of the box: 50 wide and 100 high around (200, 100).
    picture->setRotation(90);
    expectRect(picture->canvasBox(), 175, 50, 225, 150);
    // Clockwise on screen: the right edge's middle turns to below the centre.
    Vec2 p = picture->toCanvas({100, 25});
    // The local point (100, 25) lies 50 to the right of the centre. The y axis points up, so after
    // a clockwise quarter turn it is 50 below, at y = 100 - 50.
    EXPECT_NEAR(p.x, 200, 1e-3);
    EXPECT_NEAR(p.y, 50, 1e-3);
    Vec2 back = picture->toLocal(p);
    EXPECT_NEAR(back.x, 100, 1e-3);
    EXPECT_NEAR(back.y, 25, 1e-3);

    // A child is placed in its parent's own space: origin at the parent's lower-left corner.
    picture->setRotation(0);
    picture->setAnchorPoint({0, 0});
    picture->setScale(2.0f);
    auto child = Picture::create(blank(10, 10));
    child->setPosition(50, 25);
    picture->addChild(child);
    // The parent's corner is at (200, 100) with scale 2, so the child's centre lands at (300, 150)
    // and its 10 x 10 becomes 20 x 20. `boundingBox` stays in the parent's space and ignores that
    // scale: 50 ± 5 and 25 ± 5.
    expectRect(child->canvasBox(), 200 + 90, 100 + 40, 200 + 110, 100 + 60);
    expectRect(child->boundingBox(), 45, 20, 55, 30);
}

TEST(Node, LookupRemovalAndReparenting) {
    auto parent = Node::create();
    auto a = Node::create();
    auto b = Node::create();
    parent->addChild(a, 0, 7);
    parent->addChild(b);
    b->setName("bee");
    EXPECT_EQ(parent->childByTag(7), a);
    EXPECT_EQ(parent->childByName("bee"), b);
    EXPECT_EQ(parent->childByName("none"), nullptr);
    EXPECT_EQ(a->parent(), parent.get());

    auto other = Node::create();
    // Adding a node that already has a parent moves it, so a node never hangs in two places and
    // the old parent's count falls to 1.
    other->addChild(a);  // taken from its old parent
    EXPECT_EQ(parent->childCount(), 1u);
    EXPECT_EQ(a->parent(), other.get());

    // Both calls would close a loop, the first directly and the second because `a` is already a
    // child of `other`. They are ignored and `other` stays without a parent. A loop would make a
    // visit endless.
    other->addChild(other);  // a node cannot hang below itself
    a->addChild(other);
    EXPECT_EQ(other->parent(), nullptr);
    parent->addChild(nullptr);
    EXPECT_EQ(parent->childCount(), 1u);

    std::weak_ptr<Node> weakB = b;
    // Leaves the parent's reference as the only one, so the removal, by the default tag -1, must
    // destroy the node. The weak pointer shows whether it did.
    b.reset();
    parent->removeChildByTag(-1);
    EXPECT_TRUE(weakB.expired());
    parent->addChild(Node::create());
    parent->addChild(Node::create());
    parent->removeAllChildren();
    EXPECT_EQ(parent->childCount(), 0u);
}

TEST(Picture, ReplacingThePictureOrFrameChangesSizeAndName) {
    auto picture = Picture::create(blank(30, 20, "one.png"));
    EXPECT_EQ(picture->dumpPicture(), std::optional<std::string>("one.png"));
    picture->setPicture(blank(5, 6, "two.png"));
    EXPECT_EQ(picture->contentSize(), (Size{5, 6}));
    EXPECT_EQ(picture->shownName(), "two.png");
    // The null has a type because `create` is also called with sprite frames. A picture without
    // data is valid: it has size 0, dumps no name and draws nothing.
    auto empty = Picture::create(std::shared_ptr<PictureData>());
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->contentSize(), (Size{0, 0}));
    EXPECT_EQ(empty->dumpPicture(), std::nullopt);
    FakeRenderer renderer;
    renderer.beginFrame({});
    empty->visit(renderer, Affine{});
    EXPECT_TRUE(renderer.draws.empty());
}

TEST(Picture, UploadsOncePerRendererAndAgainAfterTheRendererLetGo) {
    auto picture = Picture::create(blank(8, 8));
    // Two renderers show that a texture belongs to the renderer it was uploaded to: three visits
    // to the first cost one upload, and the second needs its own.
    FakeRenderer first, second;
    for (int i = 0; i < 3; ++i) picture->visit(first, Affine{});
    picture->visit(second, Affine{});
    EXPECT_EQ(first.uploads, 1);
    EXPECT_EQ(second.uploads, 1);
    // Makes the picture's texture for this renderer invalid, so the next visit uploads again. The
    // other renderer's texture is untouched.
    first.releaseTextures();
    picture->visit(first, Affine{});
    EXPECT_EQ(first.uploads, 2);
    EXPECT_EQ(second.uploads, 1);
}

TEST(Picture, TheDirectorDrawsIntoItsViewAndTakesTexturesBackFromAViewItDrops) {
    enginetest::Stage stage;
    auto picture = Picture::create(blank(8, 8));
    picture->setPosition(100, 100);
    stage.scene->addChild(picture);
    auto first = std::make_shared<enginetest::FakeView>();
    stage.director.setView(first);
    stage.frames(2, 0.1);
    EXPECT_EQ(first->renderer_.frames, 2);
    // Two frames were drawn but one call is listed, so the fake keeps only the latest frame's
    // calls. Its first corner is the lower-left one: 100 - 4 = 96 on both axes.
    ASSERT_EQ(first->renderer_.draws.size(), 1u);
    EXPECT_EQ(first->renderer_.draws[0].corners[0], (Vec2{96, 96}));
    EXPECT_EQ(first->renderer_.uploads, 1);

    // The view goes: its textures must not outlive it inside the picture.
    stage.director.setView(std::make_shared<enginetest::FakeView>());
    stage.frames(1, 0.1);
    EXPECT_EQ(static_cast<enginetest::FakeView*>(stage.director.view())->renderer_.uploads, 1);
    // The test still holds the first view, so its renderer can be visited after the director
    // dropped it. A count that stayed at 1 would mean the picture had kept the old texture.
    picture->visit(first->renderer_, Affine{});
    EXPECT_EQ(first->renderer_.uploads, 2);  // uploaded anew: the old texture was released
}

TEST(Label, RendersThroughTheFontRendererAndAgainOnChange) {
    enginetest::FakeFonts fonts;
    auto dir = std::filesystem::temp_directory_path() / "engine_label_test";
    std::filesystem::create_directories(dir / "fonts");
    Files files(dir.string(), (dir / "w").string());
    auto label = Label::create("C1", "fonts/Marker.ttf", 40, fonts, &files);
    // The fake font makes each letter 10 wide at every font size and the text as high as the font
    // size: "C1" at 40 gives 20 x 40, and "Hello" at 12 gives 50 x 12.
    EXPECT_EQ(label->contentSize(), (Size{20, 40}));
    EXPECT_EQ(fonts.lastFont, (dir / "fonts/Marker.ttf").string());
    EXPECT_EQ(label->dumpText(), std::optional<std::string>("C1"));
    int before = fonts.renders;
    label->setText("C1");  // unchanged: no new rendering
    EXPECT_EQ(fonts.renders, before);
    label->setText("Hello");
    label->setFontSize(12);
    EXPECT_EQ(label->contentSize(), (Size{50, 12}));
    label->setText("");
    EXPECT_EQ(label->rendered(), nullptr);
    EXPECT_EQ(label->contentSize(), (Size{0, 0}));
    // An empty font name reaches the font renderer as it is, without being joined to the data
    // directory.
    auto plain = Label::create("x", "", 12, fonts, &files);
    EXPECT_EQ(fonts.lastFont, "");  // default font
    // In fixed dimensions the text sits by its alignment.
    plain->setDimensions({100, 50});
    // The text measures 10 x 12 inside 100 x 50, so right alignment starts it at x = 100 - 10 = 90
    // and top alignment at y = 50 - 12 = 38.
    plain->setAlignment(TextAlign::Right);
    plain->setVerticalAlignment(VerticalAlign::Top);
    plain->setAnchorPoint({0, 0});
    FakeRenderer renderer;
    plain->visit(renderer, Affine{});
    ASSERT_EQ(renderer.draws.size(), 1u);
    EXPECT_FLOAT_EQ(renderer.draws[0].corners[0].x, 90);  // bottom-left of a 10 x 12 text
    EXPECT_FLOAT_EQ(renderer.draws[0].corners[0].y, 38);
}

TEST(SpriteFrames, RotatedFrameIsDrawnUprightAndAnimationsStepThroughFrames) {
    enginetest::Stage stage;
    auto atlasPicture = blank(64, 64, "atlas.png");
    Atlas atlas = parseAtlasPlist(R"(<?xml version="1.0"?>
<plist version="1.0"><dict><key>frames</key><dict>
  <key>01.png</key><dict><key>frame</key><string>{{0,0},{20,10}}</string><key>offset</key><string>{0,0}</string>
    <key>rotated</key><false/><key>sourceSize</key><string>{20,10}</string></dict>
  <key>02.png</key><dict><key>frame</key><string>{{20,0},{20,10}}</string><key>offset</key><string>{1,-1}</string>
    <key>rotated</key><true/><key>sourceSize</key><string>{24,14}</string></dict>
</dict></dict></plist>)");
    ASSERT_EQ(atlas.frames.size(), 2u);

    enginetest::FakeDecoder decoder;
    MainQueue queue;
    WorkTracker work;
    Files files("/nonexistent", std::filesystem::temp_directory_path().string());
    // The frame cache needs a texture cache to be built, but the atlas picture is handed over
    // directly below, so the test needs no atlas file.
    TextureCache cache(files, decoder, queue, work);
    SpriteFrameCache frames(cache);
    AnimationCache animations;
    ASSERT_EQ(frames.addAtlas(atlas, atlasPicture), 2);
    auto second = frames.find("02.png");
    ASSERT_NE(second, nullptr);

    auto picture = Picture::create(second);
    // The size is the untrimmed source size, not the 20 x 10 kept in the atlas, so frames trimmed
    // differently still line up.
    EXPECT_EQ(picture->contentSize(), (Size{24, 14}));
    picture->setAnchorPoint({0, 0});
    FakeRenderer renderer;
    picture->visit(renderer, Affine{});
    ASSERT_EQ(renderer.draws.size(), 1u);
    const auto& d = renderer.draws[0];
    // Stored 10 wide and 20 high at (20, 0) in the atlas.
    expectRect(d.source, 20, 0, 30, 20);
    // Upright frame 20 x 10 centred in 24 x 14, shifted by (1, -1): x 3..23, y 1..11. Its stored
    // bottom-left corner holds the frame's bottom-right.
    EXPECT_FLOAT_EQ(d.corners[0].x, 23);
    EXPECT_FLOAT_EQ(d.corners[0].y, 1);
    // Corner 2 lies opposite corner 0. The stored top-right holds the upright frame's top-left, at
    // (3, 11).
    EXPECT_FLOAT_EQ(d.corners[2].x, 3);
    EXPECT_FLOAT_EQ(d.corners[2].y, 11);

    // The null frame is left out, so two frames of 0.06 last 0.12.
    auto animation = Animation::create({frames.find("01.png"), second, nullptr}, 0.06);
    EXPECT_NEAR(animation->duration(), 0.12, 1e-12);
    animations.add("walk", animation);
    EXPECT_EQ(animations.find("walk"), animation);
    auto burst = Picture::create(std::shared_ptr<PictureData>());
    stage.scene->addChild(burst);
    std::vector<std::string> shown;
    burst->runAction(sequence(animate(animations.find("walk")), hide()));
    // The steps end at 0.05, 0.10, 0.15 and 0.20. Only the first lies before 0.06 and shows
    // 01.png; the last frame's picture remains after the animation has ended.
    for (int i = 0; i < 4; ++i) {
        stage.director.frame(0.05);
        shown.push_back(burst->shownName());
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"01.png", "02.png", "02.png", "02.png"}));
    EXPECT_FALSE(burst->isVisible());  // the animation ended at 0.12, on the frame at 0.15
}

TEST(TreeDump, GivesTheDocumentedShape) {
    enginetest::Stage stage;
    auto layer = Layer::create();
    layer->setClassName("MainScene");
    stage.scene->addChild(layer);
    auto picture = Picture::create(blank(100, 50, "back_ground.png"));
    picture->setPosition(640, 360);
    // Gives the box in the dump: 100 x 1.6 = 160 wide around 640 is 560 to 720, and 50 x 1.5 = 75
    // high around 360 is 322.5 to 397.5.
    picture->setScale(1.6f, 1.5f);
    picture->setName("bg");
    layer->addChild(picture);
    auto button = std::make_shared<Button>();
    button->setTag(3);
    layer->addChild(button, 2);
    stage.frames(1, 0.25);
    // Compares the whole text, so the order of the keys, the spacing and the way numbers are
    // written are all part of the contract. `enabled` is null except for the button, and whole
    // numbers appear without a decimal point.
    EXPECT_EQ(
        stage.director.dumpTree(),
        R"({"scene": "MainScene", "time": 0.25, "nodes": [{"kind": "Layer", "picture": null, "text": null, )"
        R"("x": 0, "y": 0, "anchor": [0, 0], "scale": [1, 1], "rotation": 0, "z": 0, "tag": -1, "name": null, )"
        R"("visible": true, "enabled": null, "box": [0, 0, 1280, 720], "children": [{"kind": "Picture", )"
        R"("picture": "back_ground.png", "text": null, "x": 640, "y": 360, "anchor": [0.5, 0.5], )"
        R"("scale": [1.6, 1.5], "rotation": 0, "z": 0, "tag": -1, "name": "bg", "visible": true, )"
        R"("enabled": null, "box": [560, 322.5, 720, 397.5], "children": []}, {"kind": "Button", )"
        R"("picture": null, "text": null, "x": 0, "y": 0, "anchor": [0.5, 0.5], "scale": [1, 1], )"
        R"("rotation": 0, "z": 2, "tag": 3, "name": null, "visible": true, "enabled": true, )"
        R"("box": [0, 0, 0, 0], "children": []}]}]})");

    // A scene without a named layer reports its own class name.
    auto bare = Scene::create();
    bare->setClassName("Plain");
    stage.director.replaceScene(bare);
    // The time runs on across the scene change, 0.25 + 0.25 = 0.5, instead of starting again.
    stage.frames(1, 0.25);
    EXPECT_EQ(stage.director.dumpTree(), R"({"scene": "Plain", "time": 0.5, "nodes": []})");
}

}  // namespace
