// The settings: the file (missing, damaged, written whole with what it does not know kept), the
// menu's gear button and its panel (the dampers switch, the volume slider, the input offset and its
// reset, closing it), and the dampers at work: a released key damped within 0.2 s, held on by the
// sustain pedal.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/backend/headless/headless_sound.h"
#include "engine/core/log.h"
#include "engine/services/sound/effect_player.h"
#include "engine/services/store/key_value_store.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/picture.h"
#include "engine/ui/slider.h"
#include "game/app/settings.h"
#include "game/challenge/tap_timing.h"
#include "game/keyboard/keyboard_layout.h"
#include "game/keyboard/tanzoumoshi.h"
#include "game/menu/main_scene.h"
#include "game/menu/settings_panel.h"
#include "scene_harness.h"

namespace {

using scenes::Harness;
using scenes::TestPackage;

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

class SettingsTest : public ::testing::Test {
protected:
    SettingsTest() : package({}, {"", "fonts", "1111"}), harness(package.path()) {
        harness.director().setView(harness.director().createView("My Game"));
        settings::load();
    }
    ~SettingsTest() override { settings::change(Settings{}), std::filesystem::remove(settings::filePath()); }

    engine::HeadlessSoundDevice& device() {
        return *dynamic_cast<engine::HeadlessSoundDevice*>(harness.engine().effects().device());
    }
    template <typename T>
    T* named(engine::Node& root, const std::string& name) {
        for (const auto& child : root.children()) {
            if (child->name() == name) return dynamic_cast<T*>(child.get());
            if (T* found = named<T>(*child, name)) return found;
        }
        return nullptr;
    }

    TestPackage package;
    Harness harness;
};

TEST_F(SettingsTest, AMissingFileGivesTheDefaultsAndAChangeIsWrittenWholeKeepingWhatItDoesNotKnow) {
    EXPECT_FALSE(settings::current().dampers);
    EXPECT_EQ(settings::current().volumePercent, 100);
    EXPECT_FALSE(std::filesystem::exists(settings::filePath()));

    writeFile(settings::filePath(), R"({"volume": 40, "inputOffsetMs": 25})");
    settings::load();
    EXPECT_EQ(settings::current().volumePercent, 40);
    EXPECT_FLOAT_EQ(device().mixer().masterGain(), 0.16f);
    ASSERT_TRUE(settings::change({true, 80}));
    std::string written = slurp(settings::filePath());
    EXPECT_NE(written.find("\"dampers\" : true"), std::string::npos) << written;
    EXPECT_NE(written.find("\"volume\" : 80"), std::string::npos) << written;
    EXPECT_NE(written.find("\"inputOffsetMs\" : 25"), std::string::npos) << written;
    EXPECT_FALSE(std::filesystem::exists(settings::filePath() + ".part"));
    settings::load();
    EXPECT_TRUE(settings::current().dampers);
    EXPECT_EQ(settings::current().volumePercent, 80);
}

TEST_F(SettingsTest, ADamagedFileGivesTheDefaultsAndALogLine) {
    for (const char* text : {"{\"dampers\": tru", "[true, 50]", "{\"dampers\": \"yes\"}", "{\"volume\": 0.5}",
                             "", "\x89PNG\r\n"}) {
        writeFile(settings::filePath(), R"({"dampers": true, "volume": 30})");
        settings::load();
        ASSERT_TRUE(settings::current().dampers);
        writeFile(settings::filePath(), text);
        settings::load();
        EXPECT_FALSE(settings::current().dampers) << text;
        EXPECT_EQ(settings::current().volumePercent, 100) << text;
        EXPECT_FLOAT_EQ(device().mixer().masterGain(), 1.0f) << text;
    }
    EXPECT_NE(harness.engine().log().lines().find("is damaged"), std::string::npos)
        << harness.engine().log().lines();
}

TEST_F(SettingsTest, TheMenusGearOpensThePanelWhoseSwitchAndSliderChangeAndSaveTheSettings) {
    harness.director().runWithScene(MainScene::createScene());
    harness.frame();
    MainScene* menu = harness.screen<MainScene>();
    auto* gear = named<engine::Button>(*menu, kSettingsButtonName);
    ASSERT_NE(gear, nullptr);
    const engine::Rect box = gear->canvasBox();
    harness.tap((box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2);
    auto* panel = named<engine::Picture>(*menu, kSettingsPanelName);
    ASSERT_NE(panel, nullptr);

    auto* dampers = named<engine::Button>(*panel, kDampersSwitchName);
    ASSERT_NE(dampers, nullptr);
    EXPECT_EQ(dampers->normalFile(), "kaiguan_guan.png");
    const engine::Rect switchBox = dampers->canvasBox();
    harness.tap((switchBox.x0 + switchBox.x1) / 2, (switchBox.y0 + switchBox.y1) / 2);
    EXPECT_TRUE(settings::current().dampers);
    EXPECT_EQ(dampers->normalFile(), "kaiguan_kai.png");
    EXPECT_NE(slurp(settings::filePath()).find("\"dampers\" : true"), std::string::npos);

    auto* volume = named<engine::Slider>(*panel, kVolumeSliderName);
    ASSERT_NE(volume, nullptr);
    const engine::Rect bar = volume->canvasBox();
    harness.tap(bar.x0 + (bar.x1 - bar.x0) / 2, (bar.y0 + bar.y1) / 2);
    EXPECT_EQ(settings::current().volumePercent, 50);
    EXPECT_FLOAT_EQ(device().mixer().masterGain(), 0.25f);
    EXPECT_EQ(named<engine::Label>(*panel, kVolumeValueName)->text(), "50%");

    // The panel keeps the touches on it from the menu's buttons; Escape closes it.
    harness.tap(600, 225);  // the free-play button, under the panel
    EXPECT_EQ(harness.sceneName(), "MainScene");
    harness.director().keyDown("Escape");
    harness.frame();
    harness.director().keyUp("Escape");
    harness.frame();
    EXPECT_EQ(named<engine::Picture>(*menu, kSettingsPanelName), nullptr);
}

// The practice mode's input offset, as the result screen's calibration stored it, shows on the
// panel and its reset sets it back to 0 in the store.
TEST_F(SettingsTest, ThePanelShowsTheInputOffsetAndResetsIt) {
    harness.engine().store().set(tap_timing::kInputOffsetKey, "-40");
    harness.director().runWithScene(MainScene::createScene());
    harness.frame();
    MainScene* menu = harness.screen<MainScene>();
    menu->openSettings();
    harness.frame();
    auto* panel = named<engine::Picture>(*menu, kSettingsPanelName);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(named<engine::Label>(*panel, kInputOffsetValueName)->text(), "-40 ms");
    auto* reset = named<engine::Button>(*panel, kInputOffsetResetName);
    ASSERT_NE(reset, nullptr);
    const engine::Rect box = reset->canvasBox();
    harness.tap((box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2);
    EXPECT_EQ(harness.engine().store().get(tap_timing::kInputOffsetKey), "0");
    EXPECT_EQ(named<engine::Label>(*panel, kInputOffsetValueName)->text(), "+0 ms");
}

// With the dampers on, a key let go after 0.5 s is silent by 0.7 s; with the sustain pedal down
// it rings on until the pedal comes up. With them off (the default) it rings on.
TEST_F(SettingsTest, DampersSilenceAReleasedKeyUnlessTheSustainPedalHoldsIt) {
    harness.director().runWithScene(Tanzoumoshi::createScene());
    harness.frame();
    auto* screen = harness.screen<Tanzoumoshi>();
    const engine::Vec2 key =
        screen->strip(Tanzoumoshi::Keyboard::Lower)->toCanvas(whiteKeyPosition(18, 0) + engine::Vec2{64, 60});
    // Frames as the host runs them: the sound device mixes each frame's time.
    auto frame = [&] {
        harness.frame();
        harness.engine().effects().advance(scenes::kFrame);
    };
    auto runFor = [&](double seconds) {
        const double until = harness.director().time() + seconds;
        while (harness.director().time() + 1e-9 < until) frame();
    };
    auto sounding = [&] {
        device().mixer().collect();  // lets go of the voices that have ended
        return device().mixer().voicesInUse();
    };
    struct Case {
        bool dampers, pedal;
        std::size_t soundingAt07;
    } cases[] = {{false, false, 1}, {true, false, 0}, {true, true, 1}};
    for (const Case& c : cases) {
        settings::change({c.dampers, 100});
        harness.engine().effects().setSustainPedal(c.pedal);
        harness.director().touchBegan(0, key);
        frame();
        ASSERT_EQ(sounding(), 1u);
        runFor(0.5);
        harness.director().touchEnded(0, key);
        runFor(0.2);
        EXPECT_EQ(sounding(), c.soundingAt07) << "dampers " << c.dampers << ", pedal " << c.pedal;
        if (c.pedal) {
            harness.engine().effects().setSustainPedal(false);
            runFor(0.2);
            EXPECT_EQ(sounding(), 0u) << "after the pedal came up";
        }
        runFor(6.0);  // every note has rung out
        ASSERT_EQ(sounding(), 0u);
    }
}

}  // namespace
