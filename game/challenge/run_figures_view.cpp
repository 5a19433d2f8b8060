// The practice line, the timing figures with their histogram and the calibrate button.
#include "game/challenge/run_figures_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/engine.h"
#include "engine/services/store/key_value_store.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/picture.h"
#include "game/challenge/card_parts.h"

namespace {

// Turns a finished run's settings and tap timing into text and widgets for the parent node it is
// given. The practice line is a plain string; the timing part reads the stored input offset, then
// adds a text line, a bar chart with its two end captions and a calibrate button. One formatter
// writes the timing text both at first and after a click, so only the offset in it changes. The
// click handler outlives the call that made it and so works on its own copy of the figures.
std::string signedMs(double ms) {
    char text[32];
    // The sign is printed for zero too: -0.4 rounds to 0 and gives "+0 ms", 12.5 gives "+13 ms".
    std::snprintf(text, sizeof text, "%+d ms", static_cast<int>(std::lround(ms)));
    return text;
}

std::string timingText(const tap_timing::Figures& figures, int inputOffsetMs) {
    std::string text = "平均 " + signedMs(figures.meanMs) + "   离散 " +
                       std::to_string(static_cast<int>(std::lround(figures.spreadMs))) + " ms";
    return text + "   输入校准 " + signedMs(inputOffsetMs);
}

}  // namespace

std::string practiceLine(const practice_rules::Settings& settings, int endSpeed) {
    std::string line = "练习 · 速度 " + std::to_string(endSpeed) + "%";
    if (settings.wait) line += " · 等待";
    // The range is named when either end differs from the whole song: bars 2 and 0 give "第 2-末
    // 小节", bars 1 and 0 add nothing.
    if (settings.fromBar > 1 || settings.toBar != 0) {
        line += " · 第 " + std::to_string(settings.fromBar) + "-" +
                (settings.toBar == 0 ? std::string("末") : std::to_string(settings.toBar)) + " 小节";
    }
    if (settings.loop) line += " · 循环";
    return line;
}

void addTimingFigures(engine::Node& parent, const tap_timing::Figures& figures, float x, float y) {
    if (figures.count == 0) return;  // no tap was timed (none judged, or a run that waited)
    engine::KeyValueStore& store = engine::Engine::get().store();
    const int offset = tap_timing::parseOffsetMs(store.get(tap_timing::kInputOffsetKey));

    auto line = engine::Label::create(timingText(figures, offset), "", 18);
    line->setName(kTimingLabelName);
    line->setPosition(x, y + 44);
    parent.addChild(line);

    // The histogram: one bar per bin on the baseline y, the middle bin (on time) in green, the tallest
    // bar 30 high.
    auto chart = engine::Node::create();
    chart->setName(kHistogramName);
    // At least 1, so the division by it below stays defined when all bins are empty.
    const int tallest = std::max(1, *std::max_element(figures.histogram.begin(), figures.histogram.end()));
    const float barWidth = 14, gap = 3;
    const float left = x - (tap_timing::kBins * (barWidth + gap)) / 2;
    chart->addChild(solidBox(tap_timing::kBins * (barWidth + gap), 2, left, y - 2, 200, 200, 220));
    for (int i = 0; i < tap_timing::kBins; ++i) {
        const int count = figures.histogram[static_cast<std::size_t>(i)];
        if (count == 0) continue;
        // The float factor comes first, so nothing is lost to integer division: 2 taps against a
        // tallest 8 give 7.5. A lone tap against 30 would give 1 and is raised to 2 to stay
        // visible.
        const float h = std::max(2.0f, 30.0f * count / tallest);
        const bool middle = i == tap_timing::kBins / 2;
        chart->addChild(solidBox(barWidth, h, left + i * (barWidth + gap), y, middle ? 90 : 120,
                                 middle ? 220 : 170, middle ? 120 : 255));
    }
    parent.addChild(chart);
    auto early = engine::Label::create("早", "", 16);
    early->setPosition(left - 14, y + 6);
    parent.addChild(early);
    auto late = engine::Label::create("晚", "", 16);
    late->setPosition(left + tap_timing::kBins * (barWidth + gap) + 12, y + 6);
    parent.addChild(late);

    auto calibrate = engine::Button::create("lan.png", "lan.png");
    if (!calibrate) return;
    calibrate->setName(kCalibrateName);
    calibrate->setScale(1.2f);
    calibrate->setPosition(x + 230, y + 20);
    auto caption = engine::Label::create("校准", "", 22);
    caption->setTextColor({40, 60, 120, 255});
    caption->setPosition(x + 230, y + 20);
    // Held weakly: a click after the label is gone still stores the offset and just skips the
    // text.
    std::weak_ptr<engine::Label> shown = line;
    const tap_timing::Figures kept = figures;
    calibrate->setClickHandler([shown, kept](engine::Button&) {
        engine::KeyValueStore& kv = engine::Engine::get().store();
        const int stored = tap_timing::calibratedOffsetMs(kept.meanMs);
        kv.set(tap_timing::kInputOffsetKey, std::to_string(stored));
        kv.flush();
        if (auto label = shown.lock()) label->setText(timingText(kept, stored));
    });
    parent.addChild(calibrate);
    parent.addChild(caption);
}
