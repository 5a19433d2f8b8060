// The slider: clamping, where a finger puts the thumb (also on a scaled slider), what is reported
// and what is not, the thumb's touch area beyond the bar's ends, drawing and the tree dump.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>

#include "engine/core/internal/touch_dispatcher.h"
#include "engine/core/work_tracker.h"
#include "engine/services/pictures/texture_cache.h"
#include "engine/services/store/files.h"
#include "engine/ui/slider.h"
#include "engine_test_fakes.h"

using namespace engine;

namespace {

struct SliderTest : ::testing::Test {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("engine_slider_test_" + std::to_string(::getpid()));
    enginetest::FakeDecoder decoder;
    WorkTracker work;
    std::unique_ptr<Files> files;
    std::unique_ptr<TextureCache> cache;
    enginetest::Stage stage;
    std::shared_ptr<Slider> slider;
    std::vector<int> reports;

    // A bar of 200 x 20 with its lower-left corner at (100, 100) and a 20 x 40 thumb.
    void SetUp() override {
        std::filesystem::create_directories(dir / "pkg");
        std::ofstream(dir / "pkg/bar.png") << "PIC 200 20";
        std::ofstream(dir / "pkg/progress.png") << "PIC 200 20";
        std::ofstream(dir / "pkg/thumb.png") << "PIC 20 40";
        std::ofstream(dir / "pkg/held.png") << "PIC 20 40";
        files = std::make_unique<Files>((dir / "pkg").string(), (dir / "w").string());
        cache = std::make_unique<TextureCache>(*files, decoder, stage.queue, work);
        slider = Slider::create("bar.png", "progress.png", "thumb.png", "held.png", "", *cache);
        ASSERT_NE(slider, nullptr);
        slider->setAnchorPoint({0, 0});
        slider->setPosition(100, 100);
        slider->setPercentChangedHandler([this](Slider&, int percent) { reports.push_back(percent); });
        stage.scene->addChild(slider);
    }
    void TearDown() override {
        stage.scene->removeAllChildren();
        slider.reset();
        cache.reset();
        std::filesystem::remove_all(dir);
    }
    void down(float x, float y = 110) {
        stage.director.touchBegan(0, {x, y});
        stage.director.frame(0.1);
    }
    void move(float x, float y = 110) {
        stage.director.touchMoved(0, {x, y});
        stage.director.frame(0.1);
    }
    void up(float x, float y = 110) {
        stage.director.touchEnded(0, {x, y});
        stage.director.frame(0.1);
    }
};

TEST_F(SliderTest, AnyPercentageIsClampedAndSettingItReportsNothing) {
    const std::pair<int, int> cases[] = {{INT_MIN, 0}, {-13, 0},   {0, 0},     {1, 1},
                                         {50, 50},     {100, 100}, {101, 100}, {INT_MAX, 100}};
    for (auto [given, kept] : cases) {
        EXPECT_EQ(Slider::clampPercent(given), kept) << given;
        slider->setPercent(given);
        EXPECT_EQ(slider->percent(), kept) << given;
    }
    EXPECT_TRUE(reports.empty());
}

TEST_F(SliderTest, TouchingReportsEvenUnchangedThenEachChangeOfADrag) {
    slider->setPercent(50);
    down(200);  // exactly where the thumb already is
    EXPECT_EQ(reports, std::vector<int>{50});
    EXPECT_TRUE(slider->isThumbPressed());
    move(200.4f);  // still 50 %: nothing new to report
    move(250);
    move(400);  // past the end of the bar: clamped
    move(90);   // the finger is held by the slider wherever it goes
    up(90);
    EXPECT_EQ(reports, (std::vector<int>{50, 75, 100, 0}));
    EXPECT_EQ(slider->percent(), 0);
    EXPECT_FALSE(slider->isThumbPressed());
}

TEST_F(SliderTest, AFingerSelectsItsPlaceAlongTheBarRounded) {
    // Local x / width, rounded to the nearest percent; the slider scaled as the keyboard's is.
    slider->setScale(0.8f, 0.5f);
    const std::pair<float, int> cases[] = {{100, 0},   {101, 1},     {180, 50},
                                           {260, 100}, {100.79f, 0}, {100.81f, 1}};
    for (auto [x, percent] : cases) EXPECT_EQ(slider->percentAt({x, 105}), percent) << x;
}

TEST_F(SliderTest, TheThumbIsTouchableBeyondTheBarAndAboveIt) {
    struct Case {
        Vec2 point;
        bool hit;
    } cases[] = {{{95, 110}, true},  {{305, 110}, true}, {{89, 110}, false},  {{311, 110}, false},
                 {{200, 128}, true}, {{200, 92}, true},  {{200, 131}, false}, {{200, 89}, false}};
    for (const Case& c : cases) EXPECT_EQ(slider->hitTest(c.point), c.hit) << c.point.x << "," << c.point.y;
    EXPECT_EQ(TouchDispatcher::topmostAt(*stage.scene, {95, 110}), slider);
}

TEST_F(SliderTest, DrawsBarProgressUpToTheThumbAndTheThumbOnIt) {
    stage.director.setView(std::make_shared<enginetest::FakeView>());
    auto& renderer = static_cast<enginetest::FakeView&>(*stage.director.view()).renderer_;
    slider->setPercent(25);
    stage.director.frame(0.1);
    ASSERT_EQ(renderer.draws.size(), 3u);
    EXPECT_FLOAT_EQ(renderer.draws[1].corners[1].x, 150);       // progress ends at 25 %
    EXPECT_FLOAT_EQ(renderer.draws[1].source.x1, 50);           // and shows that part of its picture
    EXPECT_FLOAT_EQ(renderer.draws[2].corners[0].x, 150 - 10);  // thumb centred on 25 %
    EXPECT_FLOAT_EQ(renderer.draws[2].corners[0].y, 110 - 20);
    slider->setPercent(0);
    stage.director.frame(0.1);
    EXPECT_EQ(renderer.draws.size(), 2u);  // no progress at 0 %
}

TEST_F(SliderTest, TreeDumpNamesTheKindAndItsValue) {
    slider->setPercent(37);
    std::string dump = stage.director.dumpTree();
    EXPECT_NE(dump.find("\"kind\": \"Slider\", \"picture\": \"bar.png\""), std::string::npos) << dump;
    EXPECT_NE(dump.find("\"value\": 37, \"children\""), std::string::npos) << dump;
}

}  // namespace
